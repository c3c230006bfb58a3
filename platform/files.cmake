# Disc files of the sound back end and the drive watch; the writable user folder.
target_sources(platform PRIVATE
  disc/DVDErr.cpp
  disc/GCFile.cpp
)
