# tonemill.mk: palettes to array files in a GNU make build.
#
#   include /usr/share/tonemill/tonemill.mk
#   main.o: main.c gfx/dusk.yuv
#
# X.yuv is made from the palette X.pal beside it, and made again whenever the
# palette is newer. TONEMILL is the command that runs the tool, tonemill on
# PATH unless set; quote a path with blanks inside it: TONEMILL = "C:/my tools/tonemill.exe".
#
# tonemill always exits with status 0: its closing line, the last line it
# prints, tells whether the palette was converted. On any other closing line
# the rule prints "<palette>: <closing line>" on standard error, removes the
# array file (the tool leaves it empty) so that the next make tries again,
# and fails. Paths are quoted for the shell, so blanks in them do no harm
# where make itself allows them.

TONEMILL ?= tonemill

%.yuv: %.pal
	@echo 'tonemill $<'
	@msg=$$($(TONEMILL) '$<' | tail -n 1 | tr -d '\r'); \
	if [ "$$msg" != "TONEMILL conversion was successful" ]; then \
	    echo '$<: '"$${msg:-tonemill printed nothing}" >&2; rm -f '$@'; exit 1; \
	fi
