#!/bin/sh
# Runs a program and puts what it writes to standard output into a file, which appears only once
# the program has finished well. For the Windows tests under Wine, which can start a program of the
# build machine but not read its output. Usage: output-to-file.sh <file> <program> [arguments]
out=$1
shift
"$@" > "$out.part" && mv "$out.part" "$out"
