# Which package headers a library's own sources may include: those of the
# packages it links itself or gets publicly from the libraries below it.
#
# The package headers, by package, as the sources include them.
set(LUMO_HEADERS_SNDFILE sndfile.h)
set(LUMO_HEADERS_FFMPEG
  libavcodec/avcodec.h libavfilter/avfilter.h libavformat/avformat.h libavutil/avutil.h
  libavutil/channel_layout.h libavutil/log.h libavutil/mem.h libavutil/opt.h libavutil/samplefmt.h
  libswresample/swresample.h libswscale/swscale.h)
set(LUMO_HEADERS_FFTW fftw3.h)
set(LUMO_HEADERS_SQLITE sqlite3.h)
set(LUMO_HEADERS_PORTAUDIO portaudio.h pa_jack.h pa_linux_alsa.h)
set(LUMO_HEADERS_RTMIDI RtMidi.h)
set(LUMO_HEADERS_ALSA alsa/asoundlib.h)
set(LUMO_HEADERS_JACK jack/jack.h)
set(LUMO_HEADERS_FLUIDSYNTH fluidsynth.h)
set(LUMO_PACKAGES SNDFILE FFMPEG FFTW SQLITE PORTAUDIO RTMIDI ALSA JACK FLUIDSYNTH)

# lumo_limit_package_headers(target [PACKAGE ...]) makes the headers of
# every package but the named ones unreachable from
# the target's own sources: a private include folder, searched before the
# system's, holds a header of each name that stops the compile with a
# message. The system folders would otherwise give every header to every
# library, whatever it links.
function(lumo_limit_package_headers target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/forbidden-headers/${target})
  foreach(package ${LUMO_PACKAGES})
    if(package IN_LIST ARGN)
      continue()
    endif()
    foreach(header ${LUMO_HEADERS_${package}})
      file(CONFIGURE OUTPUT ${dir}/${header} CONTENT
        "#error \"<${header}> is not a package of ${target}: include it from a library that links it\"\n")
    endforeach()
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE ${dir})
endfunction()
