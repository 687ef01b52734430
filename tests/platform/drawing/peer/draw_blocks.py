"""Draws blocks of DXF drawings with ezdxf, the independent renderer the symbol pictures are
compared with.

Reads jobs from standard input, one a line, tab-separated:
    drawing path, block name ("" for the model space), output path, size in pixels,
    and optionally a window "x0 y0 x1 y1" in drawing units.
Without a window, the block's own extents are fitted into the square like a symbol picture:
centred, one scale for both axes, a margin of one twentieth of the side.
Each output is a binary PGM (P5): 0 where ink is, 255 elsewhere. A line "ok" or "failed: why"
is printed per job.
"""
import logging
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import ezdxf  # noqa: E402
from ezdxf import bbox  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.config import Configuration, LinePolicy  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402

MARGIN = 1 / 20

# SHX fonts are drawn with a stand-in; the warning about each is noise here.
logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)

plt.rcParams["lines.antialiased"] = False
plt.rcParams["patch.antialiased"] = False
plt.rcParams["text.antialiased"] = False


def window_of(entities, size):
    box = bbox.extents(entities, flatten=0.001)
    if not box.has_data:
        return None
    (x0, y0, _), (x1, y1, _) = box.extmin, box.extmax
    side = max(x1 - x0, y1 - y0) or 1.0
    side /= 1 - 2 * MARGIN
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    return cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2


def draw(path, block, out_path, size, window):
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    layout = msp if block == "" else doc.blocks.get(block)
    if layout is None:
        raise ValueError("no block " + block)
    entities = list(layout)
    if window is None:
        window = window_of(entities, size)
    fig = plt.figure(figsize=(size / 100, size / 100), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    ctx = RenderContext(doc)
    ctx.set_current_layout(msp)
    ctx.current_layout_properties.set_colors("#ffffff")
    config = Configuration.defaults().with_changes(
        line_policy=LinePolicy.ACCURATE, lineweight_scaling=0, min_dash_length=0
    )
    backend = MatplotlibBackend(ax, adjust_figure=False)
    Frontend(ctx, backend, config=config).draw_entities(entities)
    backend.finalize()
    if window is not None:
        ax.set_xlim(window[0], window[2])
        ax.set_ylim(window[1], window[3])
    ax.set_aspect("auto")
    ax.set_position([0, 0, 1, 1])
    fig.canvas.draw()
    rgba = np.asarray(fig.canvas.buffer_rgba())
    plt.close(fig)
    grey = rgba[:, :, :3].min(axis=2)
    ink = np.where(grey < 200, 0, 255).astype(np.uint8)
    with open(out_path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (ink.shape[1], ink.shape[0]))
        f.write(ink.tobytes())


def main():
    for line in sys.stdin:
        fields = line.rstrip("\n").split("\t")
        if len(fields) < 4:
            continue
        window = tuple(float(v) for v in fields[4].split()) if len(fields) > 4 else None
        try:
            draw(fields[0], fields[1], fields[2], int(fields[3]), window)
            print("ok", flush=True)
        except Exception as e:  # one bad job doesn't stop the others
            print("failed: " + str(e).replace("\n", " "), flush=True)


if __name__ == "__main__":
    main()
