// The page as a shipped web app, run by run.js: what a first visit transfers (to the first
// frame and in all, counted by the server), the loading bar, a reload that moves only the
// page's 304s, an offline reload that plays, failed downloads that say so and whose Retry
// plays, a new build replacing the old with the save kept, and the first frame on a slow 4G
// link with the CPU slowed. Each case serves the folder itself so it can count, fail or stop it.
'use strict';
const fs = require('fs');
const path = require('path');

const kQuery = 'step=manual&size=540x960&seed=1';
const kFirstFrameBudget = 1200000;  // bytes a first visit moves before its first frame
const kWholeGameBudget = 4000000;   // and in all, every level and the worker's copies
const kSlowFirstFrameSeconds = 4;

const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true };
// A saved game the page must never lose, whatever a download does: the headless game's
// store after it opened Level2 (the desktop's store file is the page's saved text).
let savedGame = null;
function saved(ctx) {
  if (savedGame) return savedGame;
  const dir = path.join(ctx.tmp, 'ship-store');
  const script = path.join(ctx.tmp, 'ship-store.txt');
  fs.writeFileSync(script, 'frames 2\ncall SceneControl SceneControl.OpenLevel Level2\nframes 2\n');
  ctx.execFileSync(ctx.headless, ['--headless', '--seed', '1', '--store', dir, '--script', script], { stdio: 'pipe' });
  savedGame = fs.readFileSync(path.join(dir, 'store.sfs'), 'utf8');
  return savedGame;
}

// The folder served on a port of its own; every answer is logged (bytes as sent, headers too).
async function serveFolder(ctx, root, port = 0) {
  const { serve } = require(path.join(ctx.root, 'frontends/web/serve.js'));
  const log = [];
  const server = await new Promise((resolve) => serve({ root, port, lan: false, onResponse: (r) => log.push(r) }, (s) => resolve(s)));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    port: server.address().port,
    log,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

const bytesOf = (list) => list.reduce((n, r) => n + r.bytes + r.head, 0);
const kb = (n) => (n / 1024).toFixed(0) + ' KiB';

async function newPage(ctx, errors, { saved, device = kPhone } = {}) {
  const context = await ctx.browser.newContext(device);
  if (saved !== undefined)
    await context.addInitScript((text) => {
      if (localStorage.getItem('sprayfair.store') === null) localStorage.setItem('sprayfair.store', text);
    }, saved);
  // The loading bar's values as the page shows them.
  await context.addInitScript(() => {
    window.sfBar = [];
    new MutationObserver(() => {
      const t = document.querySelector('#loading .track');
      if (t) {
        const v = Number(t.getAttribute('aria-valuenow'));
        if (window.sfBar[window.sfBar.length - 1] !== v) window.sfBar.push(v);
      }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-valuenow'] });
  });
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  return { context, page };
}

const ready = (page, timeout = 60000) => page.waitForFunction(() => window.sprayfair && window.sprayfair.ready, null, { timeout });
const state = (page) => page.evaluate(() => window.sprayfair.query({ what: 'state' }));
// The player's progress in the saved text's records ("i KEY VALUE CHECK": the level, the
// coins) that the game's store does not hold as saved, as "KEY = game's
// (saved N)"; "" when all are there. (The game itself opens the level it plays and fills in
// other defaults at its start.)
function changed(text, store) {
  for (const w of text.split('\n').map((l) => l.split(' ')))
    if (w[0] === 'i' && /^(LevelId|Coin|FirstLevel)$/.test(w[1]) && store[w[1]] !== Number(w[2]))
      return `${w[1]} = ${store[w[1]]} (saved ${w[2]})`;
  return '';
}
const savedText = (page) => page.evaluate(() => localStorage.getItem('sprayfair.store'));
// Every later pack written and the worker in charge, its copies made.
async function settled(page) {
  await page.waitForFunction(() => {
    const b = JSON.parse(document.getElementById('sf-build').textContent);
    return window.sprayfair.packs().length === b.packs.filter((p) => p.when === 'after').length;
  }, null, { timeout: 60000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 20000 });
}
// A tap by touch on a button of the interface where the renderer laid it out.
const sessions = new WeakMap();
async function tap(page, button, frames = 2) {
  const at = await page.evaluate((p) => window.sprayfair.query({ what: 'locate', path: p }), button);
  if (!at.found || !at.shown) throw new Error(`no ${button} on screen: ${JSON.stringify(at)}`);
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  const client = sessions.get(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const size = window.sprayfair.frameSize();
    return { left: r.left, top: r.top, sx: r.width / size.width, sy: r.height / size.height };
  });
  await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: box.left + at.x * box.sx, y: box.top + at.y * box.sy, id: 0 }] });
  await page.evaluate(() => window.sprayfair.step(1));
  await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.evaluate((n) => window.sprayfair.step(n), frames);
}
// Whether the game plays: a tap on the start button starts the level.
async function plays(page) {
  await tap(page, 'Canvas/Intro/Start', 20);
  const after = await page.evaluate(() => window.sprayfair.query({ what: 'locate', path: 'Canvas/Intro/Start' }));
  if (after.shown) throw new Error('a tap on the start button did not start the level');
}
// Steps frames until `done()` (run in the page) holds; false after `seconds` of real time.
async function stepUntil(page, done, seconds) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    if (await page.evaluate(done)) return true;
    if (Date.now() > until) return false;
    await page.evaluate(() => window.sprayfair.step(1));
    await page.waitForTimeout(50);
  }
}
// The message on the loading screen and whether Retry is offered.
const failure = (page) => page.evaluate(() => ({
  line: document.querySelector('#loading .line').textContent,
  retry: !document.querySelector('#loading button').hidden,
  shown: getComputedStyle(document.getElementById('loading')).display !== 'none',
}));

module.exports = [
  {
    name: 'a first visit: bytes to the first frame and in all, the bar moves, then a reload moves only 304s and an offline reload plays',
    async run(ctx) {
      const errors = [];
      const site = await serveFolder(ctx, ctx.buildDir);
      const { context, page } = await newPage(ctx, errors);
      try {
        await page.goto(`${site.base}/index.html?${kQuery}`);
        await ready(page);
        const firstAt = await page.evaluate(() => window.sprayfair.firstFrameAt);
        const bar = await page.evaluate(() => window.sfBar);
        const rising = bar.every((v, i) => i === 0 || v >= bar[i - 1]);
        if (bar.length < 3 || !rising || bar[bar.length - 1] !== 100) throw new Error(`the bar did not move up to 100: ${bar.join(' ')}`);
        const before = site.log.filter((r) => r.at <= firstAt);
        await settled(page);
        // The worker's copies come from the browser's cache; whatever still moved is counted.
        await page.waitForTimeout(300);
        const first = bytesOf(before), all = bytesOf(site.log);
        if (first > kFirstFrameBudget) throw new Error(`the first frame took ${first} bytes (budget ${kFirstFrameBudget})`);
        if (all > kWholeGameBudget) throw new Error(`the whole game took ${all} bytes (budget ${kWholeGameBudget})`);
        const outside = site.log.filter((r) => r.status !== 200);
        if (outside.length) throw new Error(`a first visit met ${outside[0].status} for ${outside[0].url}`);

        // A reload: only revalidations.
        const mark = site.log.length;
        await page.reload();
        await ready(page);
        await page.waitForTimeout(500);
        const reload = site.log.slice(mark);
        const moved = reload.filter((r) => r.status !== 304);
        if (moved.length) throw new Error(`a reload moved ${moved.map((r) => `${r.url} (${r.status})`).join(', ')}`);
        if (!reload.some((r) => r.url.startsWith('/index.html'))) throw new Error('a reload did not revalidate the page');

        // Offline: the server is gone; the page, the module and every pack come from the worker.
        await site.close();
        await page.reload();
        await ready(page);
        await plays(page);
        const cached = await page.evaluate(async () => {
          const b = JSON.parse(document.getElementById('sf-build').textContent);
          const cache = await caches.open('sprayfair-' + b.version);
          const missing = [];
          for (const p of b.packs) if (!(await cache.match(p.url))) missing.push(p.url);
          return missing;
        });
        if (cached.length) throw new Error(`not kept for offline play: ${cached.join(', ')}`);
        if (errors.length) throw new Error('console: ' + errors[0]);
        return `first frame ${kb(first)} in ${before.length} answers, all ${kb(all)} in ${site.log.length - reload.length}; ` +
               `reload: ${reload.length} answers of 304; the bar showed ${bar.length} steps`;
      } finally {
        await context.close();
        await site.close().catch(() => {});
      }
    },
  },
  {
    name: 'a failed download says so, leaves the save alone, and its Retry plays',
    async run(ctx) {
      const site = await serveFolder(ctx, ctx.buildDir);
      const out = [];
      try {
        // How each download breaks: refused by the network, a server error, the wrong bytes.
        const cases = [
          ['**/boot.*.pack', 'abort', /could not be downloaded/],
          ['**/sprayfair.*.wasm', 404, /server answered 404/],
          ['**/boot.*.pack', 'wrong', /does not match this version/],
          ['**/sprayfair.*.js', 'abort', /did not load/],
        ];
        for (const [pattern, how, said] of cases) {
          const errors = [];
          const { context, page } = await newPage(ctx, errors, { saved: saved(ctx) });
          try {
            let failed = 0;
            await page.route(pattern, (route) => {
              if (failed++) return route.continue();
              if (how === 'abort') return route.abort('connectionreset');
              if (how === 'wrong') return route.fulfill({ status: 200, body: Buffer.alloc(1000, 7) });
              return route.fulfill({ status: how, contentType: 'text/plain', body: 'no' });
            });
            await page.goto(`${site.base}/index.html?${kQuery}`);
            await page.waitForFunction(() => !document.querySelector('#loading button').hidden, null, { timeout: 20000 })
              .catch(async () => { throw new Error(`${pattern} ${how}: no Retry; the page says '${(await failure(page)).line}'`); });
            const f = await failure(page);
            if (!f.shown || !said.test(f.line)) throw new Error(`${pattern} ${how}: the page said '${f.line}'`);
            if ((await savedText(page)) !== saved(ctx)) throw new Error(`${pattern} ${how}: the save changed`);
            await page.click('#loading button');
            await ready(page);
            const s = await state(page);
            const lost = changed(saved(ctx), s.store);
            if (lost) throw new Error(`${pattern} ${how}: after Retry the game holds ${lost}`);
            await plays(page);
            // Chromium reports each failed load on the console; anything else is a fault.
            const others = errors.filter((e) => !/Failed to load resource|net::ERR_|integrity/.test(e));
            if (others.length) throw new Error('console: ' + others[0]);
            out.push(`${path.basename(pattern)} ${how}`);
          } finally {
            await context.close();
          }
        }
        return out.join(', ');
      } finally {
        await site.close();
      }
    },
  },
  {
    name: 'a level opened before its pack came waits under the loading screen; its failed pack says so and Retry opens it',
    async run(ctx) {
      // Levels up to 4 open, so the level menu reaches one whose pictures come later.
      const dir = path.join(ctx.tmp, 'wait-store');
      const script = path.join(ctx.tmp, 'wait-store.txt');
      fs.writeFileSync(script, 'frames 2\ncall SceneControl SceneControl.OpenLevel Level4\nframes 2\n');
      ctx.execFileSync(ctx.headless, ['--headless', '--seed', '1', '--store', dir, '--script', script], { stdio: 'pipe' });
      const text = fs.readFileSync(path.join(dir, 'store.sfs'), 'utf8');
      // A copy of the folder without Level4's pack (the worker fetches the later packs, out
      // of the page's reach, so the server itself must miss it); it is put back before Retry.
      const copy = path.join(ctx.tmp, 'dist-wait');
      fs.cpSync(ctx.buildDir, copy, { recursive: true });
      const aside = path.join(ctx.tmp, 'dist-wait-aside');
      fs.mkdirSync(aside);
      const missing = fs.readdirSync(copy).filter((n) => n.startsWith('level4.'));
      for (const n of missing) fs.renameSync(path.join(copy, n), path.join(aside, n));
      const errors = [];
      const site = await serveFolder(ctx, copy);
      const { context, page } = await newPage(ctx, errors, { saved: text });
      try {
        await page.goto(`${site.base}/index.html?${kQuery}`);
        await ready(page);
        await page.evaluate(() => window.sprayfair.step(2));
        await tap(page, 'Canvas/LevelMenu/Open');
        await tap(page, 'Canvas/LevelMenu/Panel/Level4', 3);
        const shown = await failure(page);
        if (!shown.shown) throw new Error(`no loading screen over a level whose pack has not come: ${JSON.stringify((await state(page)).scene)}, ` +
                                          `waiting ${await page.evaluate(() => window.sprayfair.waiting())}, packs ${await page.evaluate(() => window.sprayfair.packs())}`);
        if (!(await stepUntil(page, () => !document.querySelector('#loading button').hidden, 15)))
          throw new Error(`no Retry for the failed pack; the page says '${(await failure(page)).line}'`);
        const f = await failure(page);
        if (!/could not be downloaded/.test(f.line)) throw new Error(`the page said '${f.line}'`);
        for (const n of missing) fs.renameSync(path.join(aside, n), path.join(copy, n));
        await page.click('#loading button');
        const opened = await stepUntil(page, () => {
          const at = window.sprayfair.query({ what: 'locate', path: 'Canvas/Intro/Start' });
          return getComputedStyle(document.getElementById('loading')).display === 'none' && at.found && at.shown;
        }, 15);
        const s = await state(page);
        if (!opened || s.scene.name !== 'Level4') throw new Error(`after Retry the page shows ${s.scene.name}, the loading screen ${(await failure(page)).shown ? 'up' : 'gone'}`);
        await plays(page);
        const others = errors.filter((e) => !/Failed to load resource|net::ERR_|404/.test(e));
        if (others.length) throw new Error('console: ' + others[0]);
        return 'Level4 waited, failed, and opened after Retry';
      } finally {
        await context.close();
        await site.close();
      }
    },
  },
  {
    name: 'a look bought before its pack came shows its stand-in, then itself; a saved game boots wearing it, online and offline',
    async run(ctx) {
      // A copy of the folder without the looks' pack (the worker fetches the later packs, out
      // of the page's reach, so the server itself must miss it); it is put back once the
      // table is bought.
      const copy = path.join(ctx.tmp, 'dist-looks');
      fs.cpSync(ctx.buildDir, copy, { recursive: true });
      const aside = path.join(ctx.tmp, 'dist-looks-aside');
      fs.mkdirSync(aside);
      const missing = fs.readdirSync(copy).filter((n) => n.startsWith('looks.'));
      if (!missing.length) throw new Error('the folder has no looks pack');
      for (const n of missing) fs.renameSync(path.join(copy, n), path.join(aside, n));
      const errors = [];
      const site = await serveFolder(ctx, copy);
      const { context, page } = await newPage(ctx, errors);
      // The frame's pixels, and how many differ between two of them.
      const pixels = () => page.evaluate(() => {
        const c = document.getElementById('screen');
        return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
      });
      const differ = (a, b) => a.reduce((n, v, i) => n + (v !== b[i] ? 1 : 0), 0);
      const table = () => page.evaluate(() => window.sprayfair.query({ what: 'dump', paths: ['Canvas/Shop/Table'] }));
      const product = (d) => {
        const o = d.objects['Canvas/Shop/Table'];
        return o && o.components.UpgradeTable ? o.components.UpgradeTable.activeProduct : undefined;
      };
      try {
        await page.goto(`${site.base}/index.html?${kQuery}`);
        await ready(page);
        await page.evaluate(() => window.sprayfair.step(60));
        // The free table: a rewarded advert, granted after 5 s of game time.
        await tap(page, 'Canvas/Shop/Table/Buy');
        await page.evaluate(() => window.sprayfair.step(420));
        const bought = product(await table(page));
        if (bought !== 'Table1Walnut') throw new Error(`the advert did not sell the walnut table: ${JSON.stringify(bought)}`);
        if ((await page.evaluate(() => window.sprayfair.packs())).includes('looks')) throw new Error('the looks came though the server had none');
        // The shelf offers the marble table next, its picture a stand-in the renderer has
        // drawn: once the pack is in, a renderer made anew draws the picture itself (the
        // reload below, booting with the looks, must show the same frame).
        const next = await page.evaluate(() => window.sprayfair.query({ what: 'dump', paths: ['Canvas/Shop/Table/Picture'] }));
        if (!JSON.stringify(next).includes('textures/shop/Table2Marble.png')) throw new Error('the shelf does not offer the marble table next');
        const standIn = await pixels();

        // The pack comes (the page tries again after 5 s): the table takes its own picture.
        for (const n of missing) fs.renameSync(path.join(aside, n), path.join(copy, n));
        if (!(await stepUntil(page, () => window.sprayfair.packs().includes('looks'), 30))) throw new Error('the looks never came');
        await page.evaluate(() => window.sprayfair.step(2));
        const real = await pixels();
        if (differ(standIn, real) === 0) throw new Error('the table looked the same before its picture came');
        if (await page.evaluate(() => window.sprayfair.shownDiffers())) throw new Error('the canvas differs from the module\'s frame');

        // The saved game boots with the looks before its first frame: the same frame at once,
        // from the network and then with no network at all (every pack kept).
        await settled(page);
        for (const how of ['online', 'offline']) {
          if (how === 'offline') await site.close();
          await page.reload();
          await ready(page);
          const marks = await page.evaluate(() => window.sfLoader.marks);
          if (!(marks['looks checked'] <= marks['first frame'])) throw new Error(`${how}: the looks came after the first frame: ${JSON.stringify(marks)}`);
          await page.evaluate(() => window.sprayfair.step(60));
          if (product(await table(page)) !== 'Table1Walnut') throw new Error(`${how}: the saved table was lost`);
          const n = differ(real, await pixels());
          if (n) throw new Error(`${how}: the saved game's frame differs from the one with the looks in, ${n} bytes`);
        }
        const others = errors.filter((e) => !/Failed to load resource|net::ERR_|404/.test(e));
        if (others.length) throw new Error('console: ' + others[0]);
        return `stand-in then walnut (${differ(standIn, real)} bytes changed), the same frame after a reload and offline`;
      } finally {
        await context.close();
        await site.close().catch(() => {});
      }
    },
  },
  {
    name: 'a new build replaces the old one on the next visit; the save survives',
    async run(ctx) {
      // The same module with the levels packed otherwise: another build, another version.
      const v2 = path.join(ctx.tmp, 'dist-v2');
      ctx.execFileSync(process.execPath, [path.join(ctx.root, 'frontends/web/dist.js'), '--build', path.dirname(ctx.buildDir),
                                          '--content', path.join(ctx.root, 'content'), '--out', v2, '--boot-levels', '3', '--no-twins'],
                       { stdio: 'pipe' });
      const errors = [];
      let site = await serveFolder(ctx, ctx.buildDir);
      const port = site.port;
      const { context, page } = await newPage(ctx, errors, { saved: saved(ctx) });
      try {
        await page.goto(`${site.base}/index.html?${kQuery}`);
        await ready(page);
        await settled(page);
        const oldVersion = await page.evaluate(() => window.sfLoader.build.version);
        await site.close();
        site = await serveFolder(ctx, v2, port);
        // The next visit: the new page and its worker; the one after runs the new build alone.
        await page.reload();
        await ready(page);
        await page.waitForFunction((old) => caches.keys().then((k) => k.length === 1 && !k[0].endsWith(old)), oldVersion, { timeout: 30000, polling: 200 });
        const s = await state(page);
        const newVersion = await page.evaluate(() => window.sfLoader.build.version);
        if (newVersion === oldVersion) throw new Error('the reload kept the old page');
        const lost = changed(saved(ctx), s.store);
        if (lost) throw new Error(`the save did not survive the update: the game holds ${lost}`);
        await plays(page);
        if (errors.length) throw new Error('console: ' + errors[0]);
        return `${oldVersion} -> ${newVersion}, one cache left`;
      } finally {
        await context.close();
        await site.close();
      }
    },
  },
  {
    name: 'the first frame on slow 4G (1.6 Mbit/s, 150 ms) with the CPU slowed 4x',
    async run(ctx) {
      const errors = [];
      const site = await serveFolder(ctx, ctx.buildDir);
      // The phone of the probe: its own frame size, not a fixed one.
      const { context, page } = await newPage(ctx, errors, { device: { ...kPhone, deviceScaleFactor: 3 } });
      try {
        const client = await context.newCDPSession(page);
        await client.send('Network.enable');
        await client.send('Network.emulateNetworkConditions', {
          offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8,
        });
        await client.send('Emulation.setCPUThrottlingRate', { rate: 4 });
        await page.goto(`${site.base}/index.html?step=manual&seed=1`);
        await ready(page, 120000);
        const seconds = await page.evaluate(() => (window.sprayfair.firstFrameAt - performance.timeOrigin) / 1000);
        const bar = await page.evaluate(() => window.sfBar.length);
        const marks = await page.evaluate(() => window.sfLoader.marks);
        if (errors.length) throw new Error('console: ' + errors[0]);
        if (bar < 3) throw new Error(`the bar showed only ${bar} values`);
        // Time is reported, never failed on (the machine is shared); the bytes above are the gate.
        const verdict = seconds <= kSlowFirstFrameSeconds ? 'within' : 'OVER';
        const steps = Object.entries(marks).map(([k, v]) => `${k} ${(v / 1000).toFixed(2)}`).join(', ');
        return `first frame after ${seconds.toFixed(2)} s, ${verdict} the ${kSlowFirstFrameSeconds} s budget (${steps}); the bar showed ${bar} values`;
      } finally {
        await context.close();
        await site.close();
      }
    },
  },
];
