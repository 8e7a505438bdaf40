# Puts a program into <build>/bin, next to <build>/Resources.
function(orvane_runtime_output target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ORVANE_BIN_DIR}")
endfunction()

# Warnings every target of ours gets.
function(orvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# One Qt Test executable, run headless by CTest.
#   orvane_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>]
#                   [RESOURCE_LOCK <locks...>] [LABELS <labels...>] [PRIVATE_BUS] [FOUNDATION])
# Locks and labels are given here because CTest finds a test's properties
# only in the folder that adds it. PRIVATE_BUS runs the test on a D-Bus of
# its own, for tests that own a system service's name. FOUNDATION links the
# foundation and the fixtures without widgets only, so a test of widget-free
# code cannot build a widget.
function(orvane_add_test)
  cmake_parse_arguments(T "PRIVATE_BUS;FOUNDATION" "NAME;TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_FOUNDATION)
    target_link_libraries(${T_NAME} PRIVATE orvanefoundationtestsupport Qt6::Test ${T_LIBS})
  else()
    target_link_libraries(${T_NAME} PRIVATE orvanecore orvanetestsupport Qt6::Test ${T_LIBS})
  endif()
  orvane_runtime_output(${T_NAME})
  orvane_warnings(${T_NAME})
  # Every test gets a home of its own, emptied before each run, so tests
  # running in parallel never share settings, databases or profiles.
  set(home "${CMAKE_CURRENT_BINARY_DIR}/home/${T_NAME}")
  set(runner)
  if(T_PRIVATE_BUS)
    set(runner "${ORVANE_TEST_SUPPORT_DIR}/privatebus.sh")
  endif()
  add_test(NAME ${T_NAME}
    COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && exec \${2:+\"$2\"} \"$0\"" $<TARGET_FILE:${T_NAME}> "${home}" "${runner}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(ORVANE_SANITIZE)
    # Instrumented code runs a few times slower; tests that measure this
    # process's memory skip themselves (the shadow memory would count).
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
    target_compile_definitions(${T_NAME} PRIVATE ORVANE_SANITIZE=1)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;ORVANE_KEYCHAIN_SERVICE=orvane.test.${T_NAME};HOME=${home};XDG_DATA_HOME=${home}/.local/share;XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache")
  # Headless: a display inherited from the caller would be opened by the
  # web engine's shared GL context while the application object is built,
  # and one that does not answer would hang the program before its first
  # line. Tests that need a display start their own.
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:")
  if(T_RESOURCE_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # Whole programs (X server, window, web engine) and real-time sound keep
  # more than one core busy: ctest books two slots for each, so a parallel
  # run does not overload the machine under the tests that measure time.
  if("slow" IN_LIST T_LABELS OR "sound-and-media" IN_LIST T_RESOURCE_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES PROCESSORS 2)
  endif()
endfunction()
