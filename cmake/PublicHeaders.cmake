# The headers a host program includes, as they lie in the tree; installed
# under include/irlearner/ in the same folders. What is not listed here is an
# internal of its library: the capture, transmit and firmware steps, the
# resources, the analysis steps (but the duration table, whose limit the code
# builder names), the format rows, text scanner, named-block reader and
# key-signal rule, the IRP parser, renderer and decoder behind the protocol
# set, the protocol file's reader, the serial backend, the simulator and the
# command.
include_guard(GLOBAL)
set(IRLEARNER_PUBLIC_HEADERS
    # The learner object, the function-object accessors and the copy between
    # the sub-function object and the code library's learned code.
    learner/IrLearner.h
    learner/Export.h
    fnmodel/IrFnObj.h
    fnmodel/RecordClasses.h
    fnmodel/SubFnCopy.h
    # The host platform's parts that the learner's interface names or that a
    # host sets: strings, lists, the code object, window and dialog hooks,
    # the keep-alive handler, the profile's path, the clock, files.
    platform/Export.h
    platform/Types.h
    platform/String.h
    platform/Collections.h
    platform/IrData.h
    platform/Window.h
    platform/Dialog.h
    platform/LengthyOp.h
    platform/Profile.h
    platform/Clock.h
    platform/File.h
    # The code library: the neutral signal, the learner's code and the
    # conversions between them, the analysis of another device's capture,
    # remotes, formats (the table, Pronto, learn's JSON) and protocols (the
    # set and how a decode is shown).
    ircode/Signal.h
    ircode/LearnedCode.h
    ircode/CarrierCode.h
    ircode/CodeBuilder.h
    ircode/analysis/DurationTable.h
    ircode/SignalCode.h
    ircode/Remote.h
    ircode/CaptureAnalysis.h
    ircode/formats/Format.h
    ircode/formats/Pronto.h
    ircode/formats/Json.h
    ircode/protocols/Protocols.h
    ircode/formats/MatchText.h)

# Each header is copied into the build's include/irlearner/ with its
# includes of other public headers spelled <irlearner/...>, so that a host
# needs the one include directory and none of our folder names can clash with
# its own. A public header that includes an internal one stops the build.
set(IRLEARNER_STAGED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)
set(_public_list ${CMAKE_BINARY_DIR}/public-headers.txt)
string(REPLACE ";" "\n" _public_lines "${IRLEARNER_PUBLIC_HEADERS}")
file(CONFIGURE OUTPUT ${_public_list} CONTENT "${_public_lines}\n")
set(_staged)
foreach(header ${IRLEARNER_PUBLIC_HEADERS})
  set(out ${IRLEARNER_STAGED_INCLUDE_DIR}/irlearner/${header})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/${header} -DOUTPUT=${out} -DPUBLIC_LIST=${_public_list} -P
            ${CMAKE_SOURCE_DIR}/cmake/StageHeader.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${header} ${CMAKE_SOURCE_DIR}/cmake/StageHeader.cmake ${_public_list}
    COMMENT "Staging public header ${header}"
    VERBATIM)
  list(APPEND _staged ${out})
endforeach()
add_custom_target(irlearner_public_headers ALL DEPENDS ${_staged})
