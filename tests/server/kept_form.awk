# What the server keeps of a recording its game's writer made: the header's
# first line and the lines the game reads, without carriage returns.
NR == 1 && /^#/ { sub(/\r$/, ""); print; next }
/^[ \t]*(#|\r?$)/ { next }
{ sub(/\r$/, ""); print }
