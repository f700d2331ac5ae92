# The FM chip's state image: a damaged image is refused, an accepted one runs.
vt_add_fuzz(fm_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/fm_load.cpp)
# The chip-write ring's, the PSG's and the YM2612 glue's state images: a
# refused image changes nothing, an accepted one runs.
vt_add_fuzz(sound_images SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_images.cpp)
# The "sound" state section: a refused section changes nothing, an accepted
# one saves back to itself and mixes a frame.
vt_add_fuzz(sound_section SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_section.cpp)
