# ccache makes repeated CI runs on the same machine cheap; it is optional.
find_program(QO_CCACHE ccache)
if(QO_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${QO_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${QO_CCACHE}")
endif()
