# tenlanes_page_limits(HEADER OUT): the page's copy of the bounds HEADER
# (src/protocol/limits.h) marks "// page: NAME", as a script that defines
# TENLANES_LIMITS: NAME, its value (the header writes it as an expression
# C++ and JavaScript both read), and NAME_WORDS, how a message says it.
# Made again whenever the header changes.
function(tenlanes_page_limits header out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${header}")
  file(STRINGS "${header}" lines REGEX "// page: ")
  set(members "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^inline constexpr Limit [A-Za-z0-9_]+{([^,]+), \"([^\"]+)\"};  // page: ([A-Z0-9_]+)$")
      message(FATAL_ERROR "${header}: a bound for the page is not \"inline constexpr Limit kName{VALUE, \"WORDS\"};  // page: NAME\": ${line}")
    endif()
    string(APPEND members "  ${CMAKE_MATCH_3}: ${CMAKE_MATCH_1},\n  ${CMAKE_MATCH_3}_WORDS: '${CMAKE_MATCH_2}',\n")
  endforeach()
  file(CONFIGURE OUTPUT "${out}" CONTENT "// The bounds the page holds to, as the game and the server hold them:
// made by the build from src/protocol/limits.h (edit them there). Loaded
// before the page's other scripts.
'use strict';

const TENLANES_LIMITS = Object.freeze({
${members}});
" @ONLY)
endfunction()
