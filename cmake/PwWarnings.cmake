# Warning flags for every target of the project.
function(pw_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
