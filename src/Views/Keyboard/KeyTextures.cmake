# The keyboard strip's key textures (":/images/horiz_up@2x.png" ...), bundle
# "KeyTextures"; KeyboardRenderer registers it.
set(KEY_TEXTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/KeyTextures)
set(KEY_TEXTURES_PNGS)
foreach(orientation horiz vert)
  foreach(variant up black_down white_down)
    list(APPEND KEY_TEXTURES_PNGS ${KEY_TEXTURES_DIR}/images/${orientation}_${variant}@2x.png)
  endforeach()
endforeach()
lumo_draw_at_build_time(SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/Keyboard/make_key_textures.py
  OUTPUTS ${KEY_TEXTURES_PNGS} ${KEY_TEXTURES_DIR}/key_textures.qrc ARGS ${KEY_TEXTURES_DIR}
  COMMENT "Drawing the key textures")
lumo_add_resource_bundle(TARGET Views NAME KeyTextures QRC ${KEY_TEXTURES_DIR}/key_textures.qrc
  FILES ${KEY_TEXTURES_PNGS})
