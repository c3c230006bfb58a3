# The terrain viewer: a terrain drawn headless from a camera into a picture.
