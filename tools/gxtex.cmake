# gxtex
