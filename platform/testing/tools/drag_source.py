#!/usr/bin/python3
# A drag source of another program for the tests: a GTK 3 window whose label, dragged with the
# left button, offers the files named on the command line as text/uri-list, by GTK's own
# implementation of the freedesktop drag-and-drop protocol. It reports on standard output:
# "shown" once its window is on the screen, "refused" when the drop was not taken, and "ended"
# when a drag is over.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def report(line):
    print(line, flush=True)


def main():
    uris = [GLib.filename_to_uri(path, None) for path in sys.argv[1:]]
    window = Gtk.Window(title="Drag source")
    window.set_default_size(160, 80)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="Drag these files"))
    window.add(area)
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    area.drag_source_add_uri_targets()
    area.connect("drag-data-get", lambda widget, context, data, info, time: data.set_uris(uris))

    def failed(widget, context, result):
        report("refused")
        return True  # no animation of the files flying back

    area.connect("drag-failed", failed)
    area.connect("drag-end", lambda widget, context: report("ended"))
    window.connect("map-event", lambda widget, event: report("shown"))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


main()
