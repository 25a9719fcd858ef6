# devcollect_embed_form(TARGET FILE): embeds the form description FILE (for
# example Unit1.dfm) in TARGET when it is built. The generated header
# "<stem>_dfm.h" declares `extern const FormResource <stem>_dfm;`.

function(devcollect_embed_form target file)
  get_filename_component(source ${file} ABSOLUTE)
  get_filename_component(stem ${file} NAME_WE)
  get_filename_component(name ${file} NAME)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded_forms)
  set(out_source ${out_dir}/${stem}_dfm.cpp)
  file(MAKE_DIRECTORY ${out_dir})
  file(WRITE ${out_dir}/${stem}_dfm.h.in
       "#pragma once\n#include \"forms/form_resource.h\"\n\nextern const FormResource ${stem}_dfm;\n")
  configure_file(${out_dir}/${stem}_dfm.h.in ${out_dir}/${stem}_dfm.h COPYONLY)
  add_custom_command(
    OUTPUT ${out_source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${out_source} -DSYMBOL=${stem}_dfm -DNAME=${name}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_form_script.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/embed_form_script.cmake
    COMMENT "Embedding ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_source})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
