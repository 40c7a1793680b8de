# Pictures that our own standard-library Python scripts draw at build time,
# compiled into a library as Qt resource bundles. Nothing drawn is committed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Runs SCRIPT with ARGS to make OUTPUTS; it runs again when the script or
# one of DEPENDS changes. The shared drawing helpers are always a dependency.
#   lumo_draw_at_build_time(SCRIPT s OUTPUTS f... [ARGS a...] [DEPENDS d...] COMMENT text)
function(lumo_draw_at_build_time)
  cmake_parse_arguments(DRAW "" "SCRIPT;COMMENT" "OUTPUTS;ARGS;DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${DRAW_OUTPUTS}
    COMMAND Python3::Interpreter ${DRAW_SCRIPT} ${DRAW_ARGS}
    DEPENDS ${DRAW_SCRIPT} ${PROJECT_SOURCE_DIR}/scripts/build_images.py ${DRAW_DEPENDS}
    COMMENT "${DRAW_COMMENT}")
endfunction()

# Compiles the resource file QRC (listing FILES) as the bundle NAME into
# TARGET. The code that uses the bundle registers it (Q_INIT_RESOURCE), so
# no main needs to.
#   lumo_add_resource_bundle(TARGET t NAME n QRC file FILES f...)
function(lumo_add_resource_bundle)
  cmake_parse_arguments(BUNDLE "" "TARGET;NAME;QRC" "FILES" ${ARGN})
  get_filename_component(dir ${BUNDLE_QRC} DIRECTORY)
  set(cpp ${dir}/qrc_${BUNDLE_NAME}.cpp)
  add_custom_command(OUTPUT ${cpp}
    COMMAND Qt5::rcc --name ${BUNDLE_NAME} --output ${cpp} ${BUNDLE_QRC}
    DEPENDS ${BUNDLE_QRC} ${BUNDLE_FILES}
    COMMENT "Compiling the resource bundle ${BUNDLE_NAME}")
  # Resource bundles all define the same file-local tables: never two in one
  # unity batch.
  set_source_files_properties(${cpp} PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${BUNDLE_TARGET} PRIVATE ${cpp})
endfunction()
