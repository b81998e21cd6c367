# Compiler settings shared by every target of the tree.

add_compile_options(-Wall -Wextra)
add_compile_definitions(QT_DISABLE_DEPRECATED_BEFORE=0x050F00 QT_NO_CAST_FROM_BYTEARRAY)

if(TARVIK_SANITIZE)
    # -O1 keeps the sanitized test run fast enough for image-sized work.
    set(_tarvik_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${_tarvik_san} -O1 -g)
    add_link_options(${_tarvik_san})
endif()

# Include paths start at the top of the tree, so every header names its subsystem.
include_directories(${PROJECT_SOURCE_DIR})
