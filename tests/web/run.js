#!/usr/bin/env node
// The web build played in a real browser: Debian's Chromium driven by Playwright, with a
// phone's viewport and touch. Run by ./test after the web build (build/web/dist); skipped with
// one line only when no Chromium can be found. Each case prints one line; any failure ends
// the run with status 1.
//
//   node tests/web/run.js [--build DIR] [--headless-binary PATH] [--probe] [--only TEXT]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.resolve(__dirname, '../..');
const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}
const buildDir = path.resolve(option('--build', path.join(root, 'build/web/dist')));
const headless = path.resolve(option('--headless-binary', path.join(root, 'build/release/sprayfair')));
const probeOnly = args.includes('--probe');
const only = option('--only', '');  // runs only the cases whose name holds this text

function findChromium() {
  const named = process.env.SF_CHROMIUM;
  if (named && fs.existsSync(named)) return named;
  for (const dir of (process.env.PATH || '').split(path.delimiter))
    for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  return null;
}

let failures = 0;
function report(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failures++;
}

// A phone held upright: touch, no mouse, a portrait viewport.
const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true };

// `saved`, when given, is the saved game the page finds in its storage on its first load.
// `device` replaces the phone (a desktop window, say).
async function openPage(browser, base, query, errors, saved, device = kPhone) {
  const context = await browser.newContext(device);
  if (saved !== undefined)
    await context.addInitScript((text) => {
      if (sessionStorage.getItem('sf-test-seeded')) return;
      localStorage.setItem('sprayfair.store', text);
      sessionStorage.setItem('sf-test-seeded', '1');
    }, saved);
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${base}/index.html?${query}`);
  await page.waitForFunction(() => window.sprayfair && window.sprayfair.ready, null, { timeout: 60000 });
  return { context, page };
}

// The canvas's pixels beside a PNG's, compared in the page (the browser decodes the PNG).
async function sameAsPng(page, pngPath) {
  const b64 = fs.readFileSync(pngPath).toString('base64');
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const canvas = document.getElementById('screen');
    if (img.width !== canvas.width || img.height !== canvas.height)
      return { same: false, why: `sizes differ: golden ${img.width}x${img.height}, page ${canvas.width}x${canvas.height}` };
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const want = g.getImageData(0, 0, c.width, c.height).data;
    const got = canvas.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let differ = 0, first = -1;
    for (let i = 0; i < want.length; i++)
      if (want[i] !== got[i]) { differ++; if (first < 0) first = i; }
    return { same: differ === 0, why: differ ? `${differ} bytes differ, the first at pixel ${Math.floor(first / 4)}` : '' };
  }, b64);
}

async function main() {
  if (!fs.existsSync(path.join(buildDir, 'index.html'))) {
    console.error(`browser tests: no web build in ${buildDir}`);
    process.exit(1);
  }
  const executablePath = findChromium();
  if (!executablePath) {
    console.log('browser tests skipped: no Chromium found (install Debian\'s chromium package or set SF_CHROMIUM)');
    return;
  }
  // Installed by scripts/setup.sh outside the source tree.
  const { chromium } = require(path.join(root, 'build/browser-tests/node_modules/playwright-core'));
  const { serve } = require(path.join(root, 'frontends/web/serve.js'));
  const server = await new Promise((resolve) => serve({ root: buildDir, port: 0, lan: false }, (s) => resolve(s)));
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--force-color-profile=srgb',
           // As on a phone: no sound until a touch allows it.
           '--autoplay-policy=user-gesture-required'],
  });
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'sf-web-'));
  try {
    // Each file lists cases ({name, run(ctx), probe?}); a new file of cases joins here.
    const caseFiles = ['./cases.js', './ship_cases.js', './record_cases.js', './buttons.js'];
    const cases = caseFiles.flatMap((f) => require(f));
    for (const c of cases) {
      if (probeOnly && !c.probe) continue;
      if (only && !c.name.includes(only)) continue;
      const errors = [];
      const began = Date.now();
      const took = () => ` (${((Date.now() - began) / 1000).toFixed(1)} s)`;
      try {
        const detail = await c.run({ browser, base, openPage: (q, saved, device) => openPage(browser, base, q, errors, saved, device),
                                     sameAsPng, headless, tmp, root, execFileSync, buildDir });
        report(c.name, errors.length === 0, (errors.length ? 'console: ' + errors[0] : detail) + took());
      } catch (e) {
        report(c.name, false, (e && e.message ? e.message.split('\n')[0] : String(e)) + took());
      }
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  if (failures) {
    console.log(`browser tests: ${failures} failed`);
    process.exit(1);
  }
}

main().catch((e) => {
  console.error('browser tests:', e);
  process.exit(1);
});
