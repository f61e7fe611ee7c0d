#!/usr/bin/env bash
# Makes one small file (about one second, a few kilobytes) of every kind of input the pages take,
# for the format table test. Run through `./dev formats`, which installs ffmpeg first. The files
# are kept in the repository: the tests never need ffmpeg.
set -euo pipefail
cd "$(dirname "$0")"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
# Bit-exact output without encoder tags or dates, so that a remake changes no byte it need not.
exact=(-map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact)
picture=(-f lavfi -i testsrc2=size=64x64:rate=10:duration=1)
# MPEG-1 and MPEG-2 video know only the broadcast frame rates.
picture25=(-f lavfi -i testsrc2=size=64x64:rate=25:duration=1)
tone() { echo -f lavfi -i "sine=frequency=440:sample_rate=$1:duration=1"; }

# --- Subtitle page --------------------------------------------------------------------------------
cues() { # $1: the text of the first cue
    printf '1\r\n00:00:00,100 --> 00:00:00,500\r\n%s\r\n\r\n2\r\n00:00:00,600 --> 00:00:00,900\r\nSecond cue\r\non two lines.\r\n' "$1"
}
cues 'Première réplique, naïve' >subs_utf8.srt
{ printf '\xef\xbb\xbf'; cues 'Première réplique, avec BOM'; } >subs_utf8_bom.srt
cues 'Première réplique – 5 €' | iconv -f UTF-8 -t CP1252 >subs_cp1252.srt
cues '<i>Italic</i>, <b>bold</b> and <font color="#ffff00">yellow</font>' >subs_tags.srt
# GPAC's timed-text XML, in the form MP4Box itself writes it.
cat >subs.ttxt <<'TTXT'
<?xml version="1.0" encoding="UTF-8" ?>
<!-- GPAC 3GPP Text Stream -->
<TextStream version="1.1">
<TextStreamHeader width="400" height="60" layer="0" translation_x="0" translation_y="0">
<TextSampleDescription horizontalJustification="center" verticalJustification="bottom" backColor="0 0 0 0" verticalText="no" fillTextRegion="no" continuousKaraoke="no" scroll="None">
<FontTable>
<FontTableEntry fontName="Serif" fontID="1"/>
</FontTable>
<TextBox top="0" left="0" bottom="60" right="400"/>
<Style styles="Normal" fontID="1" fontSize="18" color="ff ff ff ff"/>
</TextSampleDescription>
</TextStreamHeader>
<TextSample sampleTime="00:00:00.000" sampleDescriptionIndex="1" xml:space="preserve"></TextSample>
<TextSample sampleTime="00:00:00.100" sampleDescriptionIndex="1" xml:space="preserve">First cue</TextSample>
<TextSample sampleTime="00:00:00.500" sampleDescriptionIndex="1" xml:space="preserve"></TextSample>
<TextSample sampleTime="00:00:00.600" sampleDescriptionIndex="1" xml:space="preserve">Second cue
on two lines.</TextSample>
<TextSample sampleTime="00:00:00.900" sampleDescriptionIndex="1" xml:space="preserve"></TextSample>
</TextStream>
TTXT
# Text tracks in MP4 containers, without video.
ff -i subs_utf8.srt "${exact[@]}" -c:s mov_text -metadata:s:s:0 language=fre subs_text.mp4
ff -i subs_utf8.srt "${exact[@]}" -c:s mov_text -metadata:s:s:0 language=ger -f mp4 subs_text.m4v
# VobSub (an index and its MPEG program stream of pictures), written from the format.
python3 make_vobsub.py subs_vobsub

# --- Video page -----------------------------------------------------------------------------------
# shellcheck disable=SC2046
ff "${picture[@]}" $(tone 32000) "${exact[@]}" -c:v mpeg4 -q:v 31 -c:a libmp3lame -b:a 32k -ac 1 \
    video_mpeg4_mp3.avi
# shellcheck disable=SC2046
ff "${picture[@]}" $(tone 22050) "${exact[@]}" -c:v libx264 -crf 45 -pix_fmt yuv420p \
    -c:a aac -b:a 16k -ac 1 -metadata:s:a:0 language=eng video_h264_aac.mp4
ff "${picture[@]}" "${exact[@]}" -c:v libx265 -crf 45 -x265-params log-level=error -tag:v hvc1 \
    video_hevc.mp4
# An AVI without audio offers nothing to import: the page tests take it as a plain video.
ff "${picture[@]}" "${exact[@]}" -c:v mpeg4 -q:v 31 ../media/video_only.avi
# An M4V whose text track the import dialog offers.
ff "${picture[@]}" -i subs_utf8.srt "${exact[@]}" -c:v libx264 -crf 45 -pix_fmt yuv420p \
    -c:s mov_text -metadata:s:s:0 language=spa -f mp4 video_h264_text.m4v
ff "${picture[@]}" "${exact[@]}" -c:v libaom-av1 -crf 60 -cpu-used 8 video_av1.mp4
ff "${picture25[@]}" "${exact[@]}" -c:v mpeg1video -q:v 25 -f mpeg1video video.m1v
ff "${picture25[@]}" "${exact[@]}" -c:v mpeg2video -q:v 25 -f mpeg2video video.m2v
# Raw streams under every suffix the page takes for them.
ff "${picture[@]}" "${exact[@]}" -c:v libx264 -crf 45 -pix_fmt yuv420p -f h264 video.264
cp video.264 video.h264
cp video.264 video.avc
ff "${picture[@]}" "${exact[@]}" -c:v libx265 -crf 45 -x265-params log-level=error -f hevc video.hevc
cp video.hevc video.h265

# --- Audio page -----------------------------------------------------------------------------------
# shellcheck disable=SC2046
{
ff $(tone 48000) "${exact[@]}" -c:a ac3 -b:a 64k -ac 1 audio.ac3
ff $(tone 48000) "${exact[@]}" -c:a eac3 -b:a 64k -ac 1 -f eac3 audio.eac3
ff $(tone 48000) "${exact[@]}" -c:a eac3 -b:a 64k -ac 1 -f eac3 audio.ec3
ff $(tone 22050) "${exact[@]}" -c:a aac -b:a 16k -ac 1 -f adts audio.aac
ff $(tone 22050) "${exact[@]}" -c:a aac -b:a 16k -ac 1 -f ipod audio_aac.m4a
ff $(tone 8000) "${exact[@]}" -c:a alac -ac 1 -f ipod audio_alac.m4a
ff $(tone 22050) "${exact[@]}" -c:a aac -b:a 16k -ac 1 -f mp4 audio_aac.mp4
ff $(tone 32000) "${exact[@]}" -c:a mp2 -b:a 32k -ac 1 audio.mp2
ff $(tone 32000) "${exact[@]}" -c:a libmp3lame -b:a 32k -ac 1 audio.mp3
ff $(tone 48000) "${exact[@]}" -c:a libopus -b:a 12k -ac 1 audio.opus
ff $(tone 22050) "${exact[@]}" -c:a libvorbis -q:a 0 -ac 1 audio_vorbis.ogg
}

ls -l --time-style=+ | awk 'NR > 1 { print $5, $NF }'
