#!/usr/bin/env bash
# Prints zr45sim's manual page (roff) around its own --help text, so the page
# always lists the options the program takes.
set -euo pipefail
sim=$1
cat <<'HEAD'
.TH ZR45SIM 1 "" "zr45sim" "User Commands"
.SH NAME
zr45sim \- a simulated ZR45 GPS speed logger on a pseudo\-terminal
.SH SYNOPSIS
.B zr45sim
[\fIOPTIONS\fR]
.SH DESCRIPTION
zr45sim serves a simulated ZR45 on a pseudo\-terminal: it prints the port's
path as its first line, then answers the requests of zr45 or zr45util on it
until it is ended (SIGTERM, SIGINT). Its options choose who the device is and
which faults its link has.
.SH OPTIONS
.nf
HEAD
"$sim" --help | sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
cat <<'TAIL'
.fi
.SH EXAMPLES
.nf
zr45sim \-\-points 4500 &
zr45 \-\-port /dev/pts/3 show\-identity show\-settings
.fi
(with the port path that zr45sim printed). \-\-firmware V1.2 answers like older
firmware, without the extended settings.
.nf
.fi
.SH SEE ALSO
.BR zr45 (1),
.BR zr45util (1)
TAIL
