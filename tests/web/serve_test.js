// The local web server under hostile request paths: each is answered (400 or 404) and the
// server goes on serving. Sends only to the loopback address, a bounded number of requests.
//
//   node --test tests/web/serve_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { serve } = require('../../frontends/web/serve.js');

// A raw request, so paths reach the server exactly as written (no client normalises them).
function get(port, rawPath) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let data = '';
    socket.setTimeout(5000, () => socket.destroy(new Error('timed out: ' + rawPath)));
    socket.on('connect', () => socket.write(`GET ${rawPath} HTTP/1.0\r\nHost: x\r\n\r\n`));
    socket.on('data', (d) => (data += d.toString('latin1')));
    socket.on('end', () => resolve({ status: Number(data.split(' ')[1]), body: data.slice(data.indexOf('\r\n\r\n') + 4) }));
    socket.on('error', reject);
  });
}

test('hostile request paths are answered one by one and the server goes on', async () => {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'sf-serve-'));
  const root = path.join(top, 'web');
  fs.mkdirSync(root);
  fs.writeFileSync(path.join(root, 'index.html'), 'the page');
  fs.writeFileSync(path.join(top, 'secret.txt'), 'outside');
  const server = await new Promise((resolve) => serve({ root, port: 0, lan: false }, (s) => resolve(s)));
  const port = server.address().port;
  try {
    const cases = [
      ['/%00', 400],
      ['/index.html%00.png', 400],
      ['/' + 'a'.repeat(5000), 400],
      ['/' + 'a/'.repeat(3000), 400],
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
      ['/..\\secret.txt', 404],
      ['/..%5Csecret.txt', 404],
      ['/%2F%2E%2E%2Fsecret.txt', 404],
      ['//..//secret.txt', 404],
      ['/no-such-file.js', 404],
      ['/index.html/', 404],
      ['*', 404],
    ];
    for (const [p, status] of cases) {
      const r = await get(port, p);
      assert.strictEqual(r.status, status, `${p.slice(0, 60)}: answered ${r.status}`);
      assert.ok(!r.body.includes('outside'), `${p.slice(0, 60)} reached a file outside the folder`);
      // The server still serves after every hostile request.
      const page = await get(port, '/');
      assert.strictEqual(page.status, 200, `after ${p.slice(0, 60)}`);
      assert.strictEqual(page.body, 'the page');
    }
  } finally {
    await new Promise((resolve) => server.close(resolve));
    fs.rmSync(top, { recursive: true, force: true });
  }
});
