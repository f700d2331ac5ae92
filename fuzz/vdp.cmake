# The scanline renderer against the reference renderer on random chip state.
vt_add_fuzz(vdp_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/vdp_render.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/kvdp_reference.cpp)
