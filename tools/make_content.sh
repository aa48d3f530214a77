#!/bin/sh
# Regenerates the generated part of content/: episode files, pictures, sounds, fonts.
# Needs python3, npm (for @twemoji/svg), rsvg-convert (librsvg2-bin), ImageMagick, pngquant
# and fonts-quicksand. Pass --twemoji DIR to use an already unpacked @twemoji/svg.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
content="$here/../content"

python3 "$here/content/make_levels.py" "$content"
python3 "$here/content/make_pictures.py" --content "$content" "$@"
python3 "$here/content/make_logo.py" "$content/Pictures/UI/logo.png"
python3 "$here/content/repack_png.py" "$content/Pictures"
python3 "$here/content/make_sounds.py" "$content/Sounds"

fonts="$content/Fonts"
mkdir -p "$fonts"
for weight in Regular Medium Bold; do
    cp "/usr/share/fonts/truetype/quicksand/Quicksand-$weight.ttf" "$fonts/"
done
# The OFL text as Debian ships it: the block after "License: OFL-1.1", unindented.
awk '/^License: OFL-1.1/{on=1; next} on && /^[^ ]/{exit} on{sub(/^ /,""); if ($0==".") $0=""; print}' \
    /usr/share/doc/fonts-quicksand/copyright > "$fonts/OFL.txt.body"
{ echo "Copyright 2011 The Quicksand Project Authors"; echo; echo "This Font Software is licensed under the SIL Open Font License, Version 1.1."; echo; cat "$fonts/OFL.txt.body"; } > "$fonts/OFL.txt"
rm "$fonts/OFL.txt.body"
echo "content regenerated"
