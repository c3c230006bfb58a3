# The terrain drawn through the console renderer on the OpenGL back end.
