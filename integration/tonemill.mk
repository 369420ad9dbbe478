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
# and fails. Paths are quoted for the shell, single quotes in them too
# (it's.pal), so blanks and quotes do no harm where make itself allows them.

TONEMILL ?= tonemill

# $(call tonemill_quoted,TEXT): TEXT in single quotes for the shell, each
# single quote inside it closed, escaped and opened again.
tonemill_quoted = '$(subst ','\'',$1)'

%.yuv: %.pal
	@echo $(call tonemill_quoted,tonemill $<)
	@msg=$$($(TONEMILL) $(call tonemill_quoted,$<) | tail -n 1 | tr -d '\r'); \
	if [ "$$msg" != "TONEMILL conversion was successful" ]; then \
	    echo $(call tonemill_quoted,$<: )"$${msg:-tonemill printed nothing}" >&2; rm -f $(call tonemill_quoted,$@); exit 1; \
	fi
