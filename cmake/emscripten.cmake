# Builds the page's module with Debian's emscripten (package emscripten):
#   cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DTONEMILL_TESTS=OFF
# scripts/build-web.sh does this, with NODE_PATH at Debian's acorn for emcc.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The libraries that scripts/build-deps.sh wasm builds come first.
cmake_path(SET tonemill_deps NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../build-deps/wasm)
list(PREPEND CMAKE_FIND_ROOT_PATH ${tonemill_deps})

# emscripten leaves C++ exceptions off unless asked; the core catches
# bad_alloc, and the preview's errors travel as exceptions.
set(CMAKE_CXX_FLAGS_INIT -fexceptions)
set(CMAKE_EXE_LINKER_FLAGS_INIT -fexceptions)
