#!/usr/bin/env python3
"""Fails, naming them, when files of the product include each other in a circle.

A file's .h and .cpp count as one unit; an edge A -> B means a file of A includes B's header.
Tests, benchmarks and fuzz targets are left out: they sit above everything.
"""
import os
import re
import sys

LAYERS = ("platform", "support", "store", "import", "resources", "shell")
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def units(root):
    graph = {}
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                unit = os.path.splitext(os.path.relpath(path, root))[0]
                edges = graph.setdefault(unit, set())
                with open(path, encoding="utf-8", errors="replace") as text:
                    for line in text:
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = os.path.splitext(match.group(1))[0]
                        if target != unit and os.path.exists(os.path.join(root, match.group(1))):
                            edges.add(target)
    return graph


def circles(graph):
    """Strongly connected components of more than one unit (iterative Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(__file__))
    found = circles(units(root))
    for component in found:
        print("include circle: " + " <-> ".join(component), file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
