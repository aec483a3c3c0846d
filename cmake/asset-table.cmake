# add_asset_table(<output.cpp> <directory> <symbol> [GENERATED <file>...])
#
# Compresses every file under <directory> into a C++ source defining the table <symbol>.
# GENERATED names files the build itself puts into <directory>: the glob cannot see them before
# they exist, so they are depended on by name so the table waits for them.
function(add_asset_table output directory symbol)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "GENERATED")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${directory}/*)
  if(ARG_GENERATED)
    list(REMOVE_ITEM files ${ARG_GENERATED})
  endif()
  get_filename_component(name ${output} NAME_WE)
  add_custom_command(
    OUTPUT ${output}
    COMMAND gen_assets ${directory} ${output} ${symbol}
    DEPENDS gen_assets ${files} ${ARG_GENERATED}
    COMMENT "Compressing ${directory} into ${name}")
endfunction()
