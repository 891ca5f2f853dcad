# tessivo_embed(<target> <symbol> <file>): links <file>'s bytes into <target> as
#   extern "C" const unsigned char <symbol>[]; extern "C" const unsigned char <symbol>_end[];
function(tessivo_embed target symbol file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S)
  file(WRITE ${out}
"  .section .rodata
  .balign 16
  .global ${symbol}
  .global ${symbol}_end
${symbol}:
  .incbin \"${file}\"
${symbol}_end:
  .byte 0
")
  # ELF only: marks the stack non-executable; COFF has no such section.
  if(NOT WIN32)
    file(APPEND ${out} "  .section .note.GNU-stack,\"\",@progbits\n")
  endif()
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${out})
endfunction()
