# The keyboard strip's key textures are drawn at build time by
# make_key_textures.py (standard-library Python) and compiled into the
# views as the resource bundle "KeyTextures" (":/images/horiz_up@2x.png"
# ...). KeyboardRenderer registers the bundle itself, so no main needs to.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KEY_TEXTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/KeyTextures)
set(KEY_TEXTURES_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/Keyboard/make_key_textures.py)
set(KEY_TEXTURES_QRC ${KEY_TEXTURES_DIR}/key_textures.qrc)
set(KEY_TEXTURES_PNGS)
foreach(orientation horiz vert)
  foreach(variant up black_down white_down)
    list(APPEND KEY_TEXTURES_PNGS ${KEY_TEXTURES_DIR}/images/${orientation}_${variant}@2x.png)
  endforeach()
endforeach()
add_custom_command(OUTPUT ${KEY_TEXTURES_PNGS} ${KEY_TEXTURES_QRC}
  COMMAND Python3::Interpreter ${KEY_TEXTURES_SCRIPT} ${KEY_TEXTURES_DIR}
  DEPENDS ${KEY_TEXTURES_SCRIPT} ${PROJECT_SOURCE_DIR}/scripts/build_images.py
  COMMENT "Drawing the key textures")
set(KEY_TEXTURES_CPP ${KEY_TEXTURES_DIR}/qrc_KeyTextures.cpp)
add_custom_command(OUTPUT ${KEY_TEXTURES_CPP}
  COMMAND Qt5::rcc --name KeyTextures --output ${KEY_TEXTURES_CPP} ${KEY_TEXTURES_QRC}
  DEPENDS ${KEY_TEXTURES_QRC} ${KEY_TEXTURES_PNGS}
  COMMENT "Compiling the key textures")
set_source_files_properties(${KEY_TEXTURES_CPP} PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON)
target_sources(Views PRIVATE ${KEY_TEXTURES_CPP})
