#!/usr/bin/env python3
"""Checks the relative links of the project's Markdown files: every linked
file exists, and every #anchor names a heading of its file, with the anchors
a Markdown viewer makes of the headings (lower case, punctuation dropped,
spaces as hyphens, a repeated heading numbered -1, -2, ...).

    check_links.py ROOT     exit code 0 when every link holds, else 1,
                            each broken link named as FILE:LINE: LINK: why
"""
import os
import re
import sys

LINK = re.compile(r'!?\[[^\]]*\]\(([^)\s]+)\)')


def prose_lines(text, keep_code_spans=False):
    """The lines outside fenced and indented code, inline code taken out
    (or, for headings, only its backticks)."""
    fenced = False
    for number, line in enumerate(text.split('\n'), 1):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            continue
        if fenced or line.startswith('    '):
            continue
        yield number, line.replace('`', '') if keep_code_spans else re.sub(r'`[^`]*`', '', line)


def anchors(path):
    seen = {}
    result = set()
    with open(path, encoding='utf-8') as f:
        for _, line in prose_lines(f.read(), keep_code_spans=True):
            m = re.match(r'#{1,6}\s+(.*?)\s*#*\s*$', line)
            if not m:
                continue
            slug = re.sub(r'[^\w\- ]', '', m.group(1).lower()).replace(' ', '-')
            count = seen.get(slug, 0)
            seen[slug] = count + 1
            result.add(slug if count == 0 else f'{slug}-{count}')
    return result


def markdown_files(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [d for d in subfolders if not d.startswith('.') and d not in ('build', 'broken')]
        for name in files:
            if name.endswith('.md'):
                yield os.path.join(folder, name)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    broken = []
    for path in sorted(markdown_files(root)):
        with open(path, encoding='utf-8') as f:
            prose = list(prose_lines(f.read()))
        # A link's text may run over a line end: look at the prose as a whole.
        joined = '\n'.join(line for _, line in prose)
        for match in LINK.finditer(joined):
            target = match.group(1)
            if re.match(r'[a-z]+:', target):
                continue
            number = prose[joined.count('\n', 0, match.start(1))][0]
            file_part, _, anchor = target.partition('#')
            linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            where = f'{os.path.relpath(path, root)}:{number}: {target}'
            if not os.path.exists(linked):
                broken.append(f'{where}: no such file')
            elif anchor and (not linked.endswith('.md') or anchor not in anchors(linked)):
                broken.append(f'{where}: no heading with the anchor #{anchor}')
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == '__main__':
    sys.exit(main())
