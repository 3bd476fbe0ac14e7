#!/usr/bin/python3
"""The browser edition's size and speed, measured in one run beside the Linux
programs: figures, not a test (nothing here fails on a slow machine).

    page_bench.py DIST BUILD WORK MAKE_PCX LIGHTHOUSE

- the whole page compressed: every file of DIST, gzip -9, added up (the goal:
  under 1 MB);
- the first prompt: milliseconds from the start of the page's load (its
  navigation) to the first prompt on its terminal, in a browser that has
  never seen the page (each load from a server of its own, so nothing is
  cached; the goal: within 1 s);
- the 640 x 32760 benchmark images (bench/make_pcx noise and text) printed
  by pcxdot and pcxlaser in the page, from the start of the run to its end,
  against the Linux capture build of the same program measured here in the
  same run (console on /dev/null, a character device as the page's terminal
  is): the median of RUNS runs each, and their ratio (the goal: within 3);
- Lighthouse (LIGHTHOUSE is the node_modules folder that holds it) on the
  page served by web/serve.py, as scripts/web serve serves it, with its
  default mobile settings (a slow phone on a slow network): the performance
  score and the layout shift of LIGHTHOUSE_RUNS runs (the goals: 90 or
  more, under 0.1).
"""
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
DIST, BUILD, WORK, MAKE_PCX, LIGHTHOUSE = (os.path.abspath(a) for a in sys.argv[1:6])
del sys.argv[1:6]
import page_test  # noqa: E402  (its argument handling is done above)
from page_test import Page, start_browser, start_server, wait_for, READY_PROMPT  # noqa: E402

RUNS = 5
ROWS = 32760
LIGHTHOUSE_RUNS = 5


def compressed_size():
    total = 0
    files = 0
    for folder, _, names in os.walk(DIST):
        for name in names:
            with open(os.path.join(folder, name), 'rb') as f:
                total += len(gzip.compress(f.read(), compresslevel=9, mtime=0))
            files += 1
    return total, files


def native_ms(program, image, printer):
    answers = os.path.join(WORK, 'answers')
    with open(answers, 'wb') as f:
        f.write(b'%s\ny\n' % image.encode())
    with open(answers, 'rb') as typed, open(os.devnull, 'wb') as null:
        open(printer, 'wb').close()
        started = time.perf_counter()
        code = subprocess.run([program], stdin=typed, stdout=null, cwd=WORK).returncode
        elapsed = (time.perf_counter() - started) * 1000
    if code != 0:
        raise SystemExit('page_bench: %s ended with %d' % (program, code))
    return elapsed


def page_ms(page, program, image):
    # The page idle first: the last print's preview drawn.
    page.driver.execute_async_script(
        'const done = arguments[arguments.length - 1];'
        'requestAnimationFrame(() => requestAnimationFrame(() => requestIdleCallback(() => done())))')
    # The answers typed ahead, as a user who knows the dialogue types them.
    record = page.js('toolsetPage.start(arguments[0]); toolsetPage.type(arguments[1]);'
                     'return toolsetPage.runs.length', program, image + '\ry\r')
    code = wait_for('the print', lambda: page.js(
        'const r = toolsetPage.runs[arguments[0] - 1];'
        'return r.code !== null ? [r.code, r.endedAt - r.startedAt] : null', record))
    if code[0] != 0:
        raise SystemExit('page_bench: %s in the page ended with %d' % (program, code[0]))
    # The print's stream and picture, which the page keeps in the folder,
    # taken out again: every run starts on the same folder (each run is
    # given a copy of the whole folder).
    page.js('const r = toolsetPage.runs[arguments[0] - 1];'
            'if (r.files) { toolsetPage.folder.remove(r.files.prn); toolsetPage.folder.remove(r.files.png); }',
            record)
    return code[1]


def lighthouse(url, number):
    """One Lighthouse run of the page, in a browser profile of its own:
    (performance score out of 100, cumulative layout shift)."""
    report = os.path.join(WORK, 'lighthouse-%d.json' % number)
    chromium = shutil.which('chromium') or shutil.which('chromium-browser')
    flags = '--headless=new --disable-gpu' + (' --no-sandbox' if os.geteuid() == 0 else '')
    subprocess.run(['node', os.path.join(LIGHTHOUSE, 'lighthouse', 'cli', 'index.js'), url,
                    '--quiet', '--output=json', '--output-path=' + report,
                    '--only-categories=performance', '--chrome-flags=' + flags],
                   env=dict(os.environ, CHROME_PATH=chromium), check=True)
    with open(report) as f:
        result = json.load(f)
    return (result['categories']['performance']['score'] * 100,
            result['audits']['cumulative-layout-shift']['numericValue'])


def main():
    os.makedirs(WORK, exist_ok=True)
    size, files = compressed_size()
    print('The whole page compressed (gzip -9, %d files): %.1f KB, %s 1 MB'
          % (files, size / 1000, 'under' if size < 1_000_000 else 'OVER'))

    server = start_server(DIST)
    scores = [lighthouse('http://127.0.0.1:%d/' % server.server_port, number)
              for number in range(LIGHTHOUSE_RUNS)]
    server.shutdown()
    server.server_close()
    print('Lighthouse, mobile, %d runs on the page as scripts/web serve serves it: performance '
          '%s (median %.0f, goal: 90 or more), layout shift %s (largest %.3f, goal: under 0.1)'
          % (LIGHTHOUSE_RUNS, ' '.join('%.0f' % s for s, _ in scores),
             statistics.median(s for s, _ in scores),
             ' '.join('%.3f' % c for _, c in scores), max(c for _, c in scores)))

    downloads = os.path.join(WORK, 'downloads')
    os.makedirs(downloads, exist_ok=True)
    driver = start_browser(downloads)
    page_test.DRIVER = driver
    try:
        firsts = []
        for _ in range(RUNS):
            server = start_server(DIST)
            page = Page(driver, 'http://127.0.0.1:%d/' % server.server_port, downloads)
            firsts.append(wait_for('the first prompt', lambda: page.js('return toolsetPage.firstPromptAt')))
            server.shutdown()
            server.server_close()
        print('First prompt after the start of the load, %d loads with nothing cached: '
              'median %.0f ms, slowest %.0f ms (goal: within 1000 ms)'
              % (RUNS, statistics.median(firsts), max(firsts)))

        server = start_server(DIST)
        page = Page(driver, 'http://127.0.0.1:%d/#printpreview' % server.server_port, downloads)
        images = []
        for kind in ['noise', 'text']:
            image = os.path.join(WORK, '%s-640-%d.pcx' % (kind, ROWS))
            subprocess.run([MAKE_PCX, kind, '640', str(ROWS), image], check=True)
            images.append(image)
        page.add_files(*images)
        print('The 640 x %d images printed, median of %d runs (ms):' % (ROWS, RUNS))
        print('| program | image | Linux | page | page / Linux |')
        print('|---|---|---:|---:|---:|')
        for program in ['pcxdot', 'pcxlaser']:
            # The test build, whose LPT1 is the file of that name in the
            # folder it runs in.
            reference = os.path.join(BUILD, 'tests', 'test_' + program)
            printer = os.path.join(WORK, 'LPT1')
            for image in images:
                name = os.path.basename(image)
                native_ms(reference, name, printer)  # warm-up, both sides
                page_ms(page, program, name)
                native, web = [], []
                for _ in range(RUNS):
                    native.append(native_ms(reference, name, printer))
                    web.append(page_ms(page, program, name))
                n, w = statistics.median(native), statistics.median(web)
                print('| %s | %s | %.1f | %.1f | %.2f |' % (program, name[:-4], n, w, w / n))
        server.shutdown()
    finally:
        driver.quit()


if __name__ == '__main__':
    main()
