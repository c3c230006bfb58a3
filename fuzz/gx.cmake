# gx
