# The includes between folders run one way: the program's own code includes
# no system layer, and audio/checksums/, audio/accuraterip/ and
# audio/identities/ nothing else of audio/ (beyond checksums/); in
# platform/posix the top includes the rooms, each room stands on model/ and
# includes neither the top nor a room it does not use, and drive/scsi/
# nothing else of the drive room; in image/ the top includes the format
# folders, which reach no other format's folder and stand on sheet/ and
# common/; in tools/ the writers stand on the sectors' content, which stands
# on the options. From outside, a room or a format's folder is reached only
# through the one header it offers. Every include that runs the other way is
# listed, and any fails.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/cdrom/*.cpp ${SOURCE_DIR}/cdrom/*.h
  ${SOURCE_DIR}/audio/*.cpp ${SOURCE_DIR}/audio/*.h ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h
  ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h)

set(formats cue toc clonecd nrg chd)
set(rooms drive image audio_file console identity)
set(posix_top "^platform/posix/[^/]+$")
set(image_top "^platform/posix/image/[^/]+$")

# Pairs of a folder (a regular expression over the including file's path)
# and what files in it may not include.
set(rules
  "^(app|cdrom|audio)/" "^platform/posix/"
  "^platform/posix/model/" "^platform/posix/(drive|image|audio_file|console|identity)/|${posix_top}"
  "^platform/posix/(drive|image|audio_file|console|identity)/" "${posix_top}"
  "^platform/posix/drive/" "^platform/posix/(image|audio_file|console|identity)/"
  "^platform/posix/audio_file/" "^platform/posix/(drive|image|console|identity)/"
  "^platform/posix/console/" "^platform/posix/(drive|image|audio_file|identity)/"
  "^platform/posix/image/" "^platform/posix/(drive|console|identity)/"
  "^platform/posix/identity/" "^platform/posix/(drive|image|audio_file|console)/"
  "^platform/posix/image/(common|sheet)/" "^platform/posix/image/(cue|toc|clonecd|nrg|chd)/|${image_top}"
  "^platform/posix/image/common/" "^platform/posix/image/sheet/"
  "^platform/posix/drive/scsi/" "^platform/posix/drive/[^/]+$"
  # audio/disc_marks/ as well: it stands on cdrom/ alone.
  "^audio/(checksums|accuraterip|identities|disc_marks)/" "^audio/[^/]+$|^audio/disc_sheet/"
  "^audio/checksums/" "^audio/(accuraterip|identities)/"
  "^audio/accuraterip/" "^audio/identities/"
  "^audio/identities/" "^audio/accuraterip/"
  "^tools/(options|sectors|writers|posix)/" "^tools/[^/]+$"
  "^tools/options/" "^tools/(sectors|writers)/"
  "^tools/sectors/" "^tools/writers/"
  "^tools/posix/" "^tools/(options|sectors|writers)/"
)
foreach(format IN LISTS formats)
  set(others ${formats})
  list(REMOVE_ITEM others ${format})
  list(JOIN others "|" others)
  list(APPEND rules "^platform/posix/image/${format}/" "^platform/posix/image/(${others})/|${image_top}")
endforeach()

# Pairs of a folder and the one header it offers to files outside it; what
# else it holds is its own.
set(offered
  "platform/posix/drive/" "platform/posix/drive/cd_drive.h"
  "platform/posix/image/" "platform/posix/image/disc_image.h"
  "platform/posix/audio_file/" "platform/posix/audio_file/audio_file.h"
  "platform/posix/console/" "platform/posix/console/console.h"
  "platform/posix/identity/" "platform/posix/identity/identity.h"
  "platform/posix/image/sheet/" "platform/posix/image/sheet/sheet_text.h"
  "platform/posix/image/cue/" "platform/posix/image/cue/cue_sheet.h"
  "platform/posix/image/toc/" "platform/posix/image/toc/toc_file.h"
  "platform/posix/image/clonecd/" "platform/posix/image/clonecd/clonecd_image.h"
  "platform/posix/image/nrg/" "platform/posix/image/nrg/nrg_image.h"
  "platform/posix/image/chd/" "platform/posix/image/chd/chd_image.h"
  "audio/disc_marks/" "audio/disc_marks/disc_marks.h"
)

set(wrong "")
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    set(rest ${rules})
    while(rest)
      list(POP_FRONT rest folder forbidden)
      if(source MATCHES "${folder}" AND included MATCHES "${forbidden}")
        string(APPEND wrong "  ${source} includes ${included}\n")
      endif()
    endwhile()
    set(rest ${offered})
    while(rest)
      list(POP_FRONT rest folder header)
      string(FIND "${source}" "${folder}" source_inside)
      string(FIND "${included}" "${folder}" included_inside)
      if(NOT source_inside EQUAL 0 AND included_inside EQUAL 0 AND NOT included STREQUAL header)
        string(APPEND wrong "  ${source} includes ${included}, not the header ${folder} offers\n")
      endif()
    endwhile()
  endforeach()
endforeach()
if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "includes that run against the layers:\n${wrong}")
endif()
