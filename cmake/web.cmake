# The page's module: the bindings of src/web/ over the core and the preview
# library, one JavaScript file with the WebAssembly inlined
# (build-web/tonemill-module.js); web/assemble.mjs puts it into the page.
add_executable(tonemill_web src/web/web_calls.cpp src/web/web_messages.cpp src/web/bindings.cpp)
target_link_libraries(tonemill_web PRIVATE tonemill_preview_lib)
set_target_properties(tonemill_web PROPERTIES OUTPUT_NAME tonemill-module SUFFIX .js)
# Memory grows with the image: a PNG at the preview's limit takes 256 MiB of
# pixels. No file system is preloaded; the calls make their files in memory.
target_link_options(tonemill_web PRIVATE --bind -sMODULARIZE=1 -sEXPORT_NAME=createTonemill -sSINGLE_FILE=1
                    -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB)
