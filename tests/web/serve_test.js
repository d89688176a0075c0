// The local web server driven by real requests over the loopback: hostile request paths,
// the compressed twins, validators and 304s, caching, ranges, HEAD, other methods, and its
// bounds (connections, header size). Sends only to 127.0.0.1, a bounded number of requests.
//
//   node --test tests/web/serve_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { serve } = require('../../frontends/web/serve.js');

// A raw request, so paths reach the server exactly as written (no client normalises them).
function raw(port, text) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let data = '';
    socket.setTimeout(5000, () => socket.destroy(new Error('timed out: ' + text.slice(0, 60))));
    socket.on('connect', () => socket.write(text));
    socket.on('data', (d) => (data += d.toString('latin1')));
    socket.on('end', () => resolve({ status: Number(data.split(' ')[1]), head: data.slice(0, data.indexOf('\r\n\r\n')),
                                     body: data.slice(data.indexOf('\r\n\r\n') + 4) }));
    socket.on('error', reject);
  });
}
const get = (port, rawPath) => raw(port, `GET ${rawPath} HTTP/1.0\r\nHost: x\r\n\r\n`);

// A request through node's client: status, headers and the body's bytes as sent (no decoding).
function request(port, urlPath, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: urlPath, method, headers, agent: false }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.setTimeout(5000, () => req.destroy(new Error('timed out: ' + urlPath)));
    req.on('error', reject);
    req.end();
  });
}

// A folder as dist.js makes one: the page, a hashed script with its twins, a file without.
function fixture() {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'sf-serve-'));
  const root = path.join(top, 'web');
  fs.mkdirSync(path.join(root, 'sub'), { recursive: true });
  fs.writeFileSync(path.join(root, 'index.html'), 'the page');
  const script = Buffer.from('console.log("the script");\n'.repeat(40));
  fs.writeFileSync(path.join(root, 'app.0123456789ab.js'), script);
  fs.writeFileSync(path.join(root, 'app.0123456789ab.js.br'), zlib.brotliCompressSync(script));
  fs.writeFileSync(path.join(root, 'app.0123456789ab.js.gz'), zlib.gzipSync(script));
  fs.writeFileSync(path.join(root, 'icon.0123456789ab.png'), Buffer.from('0123456789'));
  fs.writeFileSync(path.join(top, 'secret.txt'), 'outside');
  fs.symlinkSync(path.join(top, 'secret.txt'), path.join(root, 'link.txt'));
  return { top, root, script };
}

async function withServer(fn, extra = {}) {
  const f = fixture();
  const server = await new Promise((resolve) => serve({ root: f.root, port: 0, lan: false, ...extra }, (s) => resolve(s)));
  try {
    await fn(server.address().port, f);
  } finally {
    server.closeAllConnections && server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    fs.rmSync(f.top, { recursive: true, force: true });
  }
}

test('hostile request paths are answered one by one and the server goes on', () => withServer(async (port) => {
  const cases = [
    ['/%00', 400],
    ['/index.html%00.png', 400],
    ['/' + 'a'.repeat(5000), 414],
    ['/' + 'a/'.repeat(3000), 414],
    ['/' + 'a'.repeat(1500), 400],
    ['/%', 400],
    ['/%zz', 400],
    ['/%E0%A4%A', 400],
    ['/%C0%AE%C0%AE/secret.txt', 400],  // overlong UTF-8 for ".."
    ['/../secret.txt', 404],
    ['/..%2Fsecret.txt', 404],
    ['/..%2fsecret.txt', 404],
    ['/%2E%2E/secret.txt', 404],
    ['/%2e%2e%2fsecret.txt', 404],
    ['/.%2E/.%2e/secret.txt', 404],
    ['/x/../../secret.txt', 404],
    ['/sub/..%2f..%2fsecret.txt', 404],
    ['/..\\secret.txt', 404],
    ['/..%5Csecret.txt', 404],
    ['/%2F%2E%2E%2Fsecret.txt', 404],
    ['//..//secret.txt', 404],
    ['/link.txt', 404],  // a link inside that leads outside
    ['/no-such-file.js', 404],
    ['/index.html/', 404],
    ['/sub', 404],
    ['/sub/', 404],
    ['*', 404],
  ];
  for (const [p, status] of cases) {
    const r = await get(port, p);
    assert.strictEqual(r.status, status, `${p.slice(0, 60)}: answered ${r.status}`);
    assert.ok(!r.body.includes('outside'), `${p.slice(0, 60)} reached a file outside the folder`);
    assert.match(r.head, /content-type: text\/plain/i, `${p.slice(0, 60)}: an error has a type`);
    // The server still serves after every hostile request.
    const page = await get(port, '/');
    assert.strictEqual(page.status, 200, `after ${p.slice(0, 60)}`);
    assert.strictEqual(page.body, 'the page');
  }
}));

test('the twin a browser accepts, with its encoding, length and Vary', () => withServer(async (port, f) => {
  const cases = [
    ['br, gzip, deflate', 'br'],
    ['gzip', 'gzip'],
    ['gzip;q=1, br;q=0.5', 'gzip'],
    ['br;q=0, gzip;q=0', undefined],
    ['identity', undefined],
    ['*', 'br'],
    ['*;q=0, gzip', 'gzip'],
    ['', undefined],
  ];
  for (const [accept, encoding] of cases) {
    const r = await request(port, '/app.0123456789ab.js', { headers: { 'Accept-Encoding': accept } });
    assert.strictEqual(r.status, 200, accept);
    assert.strictEqual(r.headers['content-encoding'], encoding, `'${accept}'`);
    assert.strictEqual(r.headers.vary, 'Accept-Encoding', `'${accept}'`);
    assert.strictEqual(Number(r.headers['content-length']), r.body.length, `'${accept}'`);
    const body = encoding === 'br' ? zlib.brotliDecompressSync(r.body) : encoding === 'gzip' ? zlib.gunzipSync(r.body) : r.body;
    assert.ok(body.equals(f.script), `'${accept}': the script's bytes`);
    assert.strictEqual(r.headers['content-type'], 'text/javascript; charset=utf-8');
  }
  // A file without twins is the same for everyone.
  const png = await request(port, '/icon.0123456789ab.png', { headers: { 'Accept-Encoding': 'br, gzip' } });
  assert.strictEqual(png.headers['content-encoding'], undefined);
  assert.strictEqual(png.headers.vary, undefined);
  assert.strictEqual(png.headers['content-type'], 'image/png');
}));

test('hashed files are cached for good, the page is revalidated, and validators give 304s', () => withServer(async (port) => {
  const page = await request(port, '/');
  assert.strictEqual(page.headers['cache-control'], 'no-cache');
  const script = await request(port, '/app.0123456789ab.js', { headers: { 'Accept-Encoding': 'br' } });
  assert.strictEqual(script.headers['cache-control'], 'public, max-age=31536000, immutable');
  for (const r of [page, script]) {
    assert.match(r.headers.etag, /^"[^"]+"$/);
    assert.ok(Number.isFinite(Date.parse(r.headers['last-modified'])));
  }
  const plainScript = await request(port, '/app.0123456789ab.js');
  assert.notStrictEqual(plainScript.headers.etag, script.headers.etag, 'each encoding has its own tag');

  const later = new Date(Date.now() + 3600e3).toUTCString();
  const cases = [
    ['/', { 'If-None-Match': page.headers.etag }, 304],
    ['/', { 'If-None-Match': 'W/' + page.headers.etag }, 304],
    ['/', { 'If-None-Match': `"other", ${page.headers.etag}` }, 304],
    ['/', { 'If-None-Match': '*' }, 304],
    ['/', { 'If-None-Match': '"other"' }, 200],
    ['/', { 'If-Modified-Since': page.headers['last-modified'] }, 304],
    ['/', { 'If-Modified-Since': later }, 304],
    ['/', { 'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT' }, 200],
    ['/', { 'If-Modified-Since': 'not a date' }, 200],
    // The tag decides when both are sent.
    ['/', { 'If-None-Match': '"other"', 'If-Modified-Since': later }, 200],
    ['/app.0123456789ab.js', { 'Accept-Encoding': 'br', 'If-None-Match': script.headers.etag }, 304],
    ['/app.0123456789ab.js', { 'Accept-Encoding': 'gzip', 'If-None-Match': script.headers.etag }, 200],
  ];
  for (const [p, headers, status] of cases) {
    const r = await request(port, p, { headers });
    assert.strictEqual(r.status, status, `${p} ${JSON.stringify(headers)}`);
    if (status === 304) {
      assert.strictEqual(r.body.length, 0);
      assert.ok(r.headers.etag && r.headers['cache-control'], 'a 304 carries the validators and caching');
    }
  }
}));

test('byte ranges, HEAD and other methods', () => withServer(async (port, f) => {
  const n = f.script.length;
  const cases = [
    ['bytes=0-3', 206, 0, 3],
    ['bytes=10-', 206, 10, n - 1],
    ['bytes=-4', 206, n - 4, n - 1],
    ['bytes=5-100000', 206, 5, n - 1],
    ['bytes=100000-', 416],
    ['bytes=-0', 416],
    ['bytes=0-1,3-4', 200],  // several ranges: the whole file
    ['bytes=9-2', 200],      // not a valid range: ignored
    ['pages=1-2', 200],
  ];
  for (const [range, status, start, end] of cases) {
    const r = await request(port, '/app.0123456789ab.js', { headers: { Range: range } });
    assert.strictEqual(r.status, status, range);
    if (status === 206) {
      assert.strictEqual(r.headers['content-range'], `bytes ${start}-${end}/${n}`, range);
      assert.ok(r.body.equals(f.script.subarray(start, end + 1)), range);
      assert.strictEqual(Number(r.headers['content-length']), end - start + 1);
    } else if (status === 416) {
      assert.strictEqual(r.headers['content-range'], `bytes */${n}`, range);
    } else {
      assert.ok(r.body.equals(f.script), range);
    }
  }
  const whole = await request(port, '/app.0123456789ab.js');
  const stale = await request(port, '/app.0123456789ab.js', { headers: { Range: 'bytes=0-3', 'If-Range': '"old"' } });
  assert.strictEqual(stale.status, 200, 'a range of another version gives the whole file');
  const held = await request(port, '/app.0123456789ab.js', { headers: { Range: 'bytes=0-3', 'If-Range': whole.headers.etag } });
  assert.strictEqual(held.status, 206);

  const head = await request(port, '/app.0123456789ab.js', { method: 'HEAD', headers: { 'Accept-Encoding': 'gzip' } });
  const body = await request(port, '/app.0123456789ab.js', { headers: { 'Accept-Encoding': 'gzip' } });
  assert.strictEqual(head.status, 200);
  assert.strictEqual(head.body.length, 0);
  for (const h of ['content-length', 'content-type', 'content-encoding', 'etag', 'cache-control', 'vary'])
    assert.strictEqual(head.headers[h], body.headers[h], `HEAD's ${h}`);
  const missing = await request(port, '/nothing', { method: 'HEAD' });
  assert.strictEqual(missing.status, 404);
  assert.strictEqual(missing.body.length, 0);

  for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'OPTIONS']) {
    const r = await request(port, '/', { method });
    assert.strictEqual(r.status, 405, method);
    assert.strictEqual(r.headers.allow, 'GET, HEAD', method);
    assert.match(r.headers['content-type'], /^text\/plain/);
  }
}));

test('oversized headers and request bodies are refused, and the server goes on', () => withServer(async (port) => {
  const cases = [
    [`GET / HTTP/1.1\r\nHost: x\r\nX-Big: ${'a'.repeat(20000)}\r\n\r\n`, 431],
    // A body the server never reads: the answer comes at once and the connection closes.
    ['GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\nabc', 413],
    ['GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n', 413],
    ['POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\nabc', 405],
  ];
  for (const [text, status] of cases) {
    const r = await raw(port, text);
    assert.strictEqual(r.status, status, text.slice(0, 40));
    const page = await get(port, '/');
    assert.strictEqual(page.body, 'the page');
  }
}));

test('connections past the bound are closed, and the server serves once they go', () => withServer(async (port) => {
  const open = [];
  let closedByServer = 0;
  for (let i = 0; i < 70; i++) {
    const s = net.connect(port, '127.0.0.1');
    s.on('error', () => {});
    s.on('close', () => { closedByServer++; });
    open.push(s);
    await new Promise((resolve) => s.once('connect', resolve));
  }
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.ok(closedByServer >= 6, `only ${closedByServer} of 70 idle connections were closed`);
  for (const s of open) s.destroy();
  await new Promise((resolve) => setTimeout(resolve, 100));
  const page = await get(port, '/');
  assert.strictEqual(page.body, 'the page');
}));

test('every answer is reported with its bytes', async () => {
  const seen = [];
  await withServer(async (port) => {
    await request(port, '/app.0123456789ab.js', { headers: { 'Accept-Encoding': 'br' } });
    await request(port, '/nothing');
  }, { onResponse: (r) => seen.push(r) });
  assert.deepStrictEqual(seen.map((r) => [r.url, r.status, r.encoding]), [['/app.0123456789ab.js', 200, 'br'], ['/nothing', 404, '']]);
  assert.ok(seen[0].bytes > 0 && seen[0].bytes < 1000);
});
