#!/usr/bin/env bash
# Prints each line of its input as UTF-8 as soon as it has arrived: the plugin's texts (its
# notification log, the host's output) are in code page 1252. iconv alone converts only once its
# whole input has ended, so a follow of a growing file would show nothing until then.
while IFS= read -r line || [ -n "$line" ]; do
    printf '%s\n' "$line" | iconv -f CP1252 -t UTF-8
done
