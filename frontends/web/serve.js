#!/usr/bin/env node
// Serves the web folder (build/web/dist, made by dist.js) on a local port, as a good static
// host would: the brotli or gzip twin a browser accepts, lengths, validators and 304s,
// long-lived caching for the hashed files and revalidation for the page, byte ranges, HEAD,
// and nothing but GET and HEAD. Bound to the loopback address unless --lan is given, which
// opens it to the local network so a phone on the same network can play; the addresses to
// open are printed either way. Only files inside the folder are served: a request path is
// decoded, normalised and refused when it leaves the folder, and the number of connections
// and the size of a request are bounded.
'use strict';
const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');

function parseArgs(argv) {
  const opts = { root: path.resolve(__dirname, '../../build/web/dist'), port: 8080, lan: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--lan') opts.lan = true;
    else if (a === '--port' && i + 1 < argv.length) opts.port = Number(argv[++i]);
    else if (a === '--root' && i + 1 < argv.length) opts.root = path.resolve(argv[++i]);
    else if (a === '--help') {
      console.log('usage: serve.js [--port N] [--lan] [--root DIR]');
      process.exit(0);
    } else {
      console.error(`serve.js: unknown argument '${a}' (try --help)`);
      process.exit(2);
    }
  }
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) {
    console.error('serve.js: --port takes a number from 0 to 65535');
    process.exit(2);
  }
  return opts;
}

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.pack': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.br': 'application/x-brotli',
  '.gz': 'application/gzip',
};

// Longer request paths are refused before they reach the file system.
const kMaxPath = 1024;
// Open connections at once; one more is closed as it comes.
const kMaxConnections = 64;
// A request's line and headers together.
const kMaxHeaderBytes = 8192;
// Names with a content hash ("app.0123456789ab.js") never change: a year, immutable.
const kHashed = /\.[0-9a-f]{12}\.[a-z]+$/;

// The file a request path names inside `root`, or the status that refuses it: bad escapes,
// NUL bytes, overlong paths and every way out of the folder ("..", encoded or not) end here.
function resolveRequest(root, url) {
  let rel;
  try {
    rel = decodeURIComponent(new URL(url, 'http://x').pathname);
  } catch {
    return { status: 400 };
  }
  if (rel.length > kMaxPath || rel.includes('\0')) return { status: 400 };
  // A backslash is a separator somewhere; here it is nothing a file of ours has.
  if (rel.split(/[/\\]/).includes('..') || rel.includes('\\')) return { status: 404 };
  if (rel.endsWith('/')) rel += 'index.html';
  const file = path.resolve(root, '.' + path.posix.normalize(rel));
  if (file !== root && !file.startsWith(root + path.sep)) return { status: 404 };
  return { file };
}

// The encodings a request accepts, as a map from name to weight ("br;q=0.8, gzip").
function accepted(header) {
  const out = new Map();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    let q = 1;
    for (const p of params) {
      const m = /^\s*q=([0-9.]+)\s*$/.exec(p);
      if (m) q = Number(m[1]);
    }
    out.set(name, Number.isFinite(q) ? q : 0);
  }
  return out;
}
function weight(map, name) {
  if (map.has(name)) return map.get(name);
  return map.has('*') ? map.get('*') : 0;
}

// One byte range of `size` ("bytes=0-99", "bytes=100-", "bytes=-50"): {start, end} inclusive,
// 'unsatisfiable', or null to answer the whole file (several ranges or a form we ignore).
function parseRange(header, size) {
  const m = /^bytes=\s*(\d*)\s*-\s*(\d*)\s*$/.exec(header);
  if (!m || (m[1] === '' && m[2] === '')) return null;
  let start, end;
  if (m[1] === '') {
    const n = Number(m[2]);
    if (n === 0) return 'unsatisfiable';
    start = Math.max(0, size - n);
    end = size - 1;
  } else {
    start = Number(m[1]);
    end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
    if (m[2] !== '' && Number(m[2]) < start) return null;  // invalid: ignored, as the standard says
  }
  if (start >= size || start > end) return 'unsatisfiable';
  return { start, end };
}

// Whether a validator the browser sent still holds for `etag` (weak comparison, as for 304s).
function matches(ifNoneMatch, etag) {
  const strip = (t) => t.trim().replace(/^W\//, '');
  return String(ifNoneMatch).split(',').some((t) => t.trim() === '*' || strip(t) === strip(etag));
}

// The bytes of a response's status line and headers as sent (for the byte counts tests make).
function headBytes(res) {
  let n = `HTTP/1.1 ${res.statusCode} ${res.statusMessage || ''}\r\n`.length + 2;
  for (const [k, v] of Object.entries(res.getHeaders())) n += k.length + 4 + String(v).length;
  return n;
}

function serve(opts, onListening) {
  const root = fs.realpathSync(opts.root);
  const report = opts.onResponse || (() => {});
  const onResponse = (res, r) => report({ ...r, head: headBytes(res) });
  const plain = (req, res, status, text, extra = {}) => {
    if (res.headersSent) {
      res.destroy();
      return;
    }
    const body = Buffer.from(text + '\n');
    res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length,
                            'X-Content-Type-Options': 'nosniff', ...extra });
    res.end(req.method === 'HEAD' ? undefined : body);
    onResponse(res, { method: req.method, url: req.url, status, bytes: req.method === 'HEAD' ? 0 : body.length, encoding: '', at: req.sfAt });
  };
  const kWords = { 400: 'bad request', 404: 'not found', 405: 'method not allowed', 413: 'a request body is not accepted', 414: 'request path too long', 416: 'range not satisfiable' };
  const answer = (req, res, status, extra) => plain(req, res, status, kWords[status] || String(status), extra);

  // The representation to send: the twin the browser accepts best (brotli first on a tie),
  // else the file itself.
  const choose = (req, real, stat, callback) => {
    const want = accepted(req.headers['accept-encoding']);
    const options = [['br', '.br'], ['gzip', '.gz']]
      .filter(([name]) => weight(want, name) > 0)
      .sort((a, b) => weight(want, b[0]) - weight(want, a[0]));
    const tryNext = (i, anyTwin) => {
      if (i >= options.length) {
        // Whether twins exist at all decides Vary: a file with none is the same to everyone.
        fs.stat(real + '.br', (e1) => fs.stat(real + '.gz', (e2) =>
          callback({ file: real, stat, encoding: '', varies: anyTwin || !e1 || !e2 })));
        return;
      }
      const [name, ext] = options[i];
      fs.stat(real + ext, (err, s) => {
        if (!err && s.isFile()) callback({ file: real + ext, stat: s, encoding: name, varies: true });
        else tryNext(i + 1, anyTwin);
      });
    };
    tryNext(0, false);
  };

  const send = (req, res, real, stat, rep) => {
    const size = rep.stat.size;
    const name = path.basename(real);
    const headers = {
      'Content-Type': kTypes[path.extname(real)] || 'application/octet-stream',
      'Cache-Control': kHashed.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'Last-Modified': stat.mtime.toUTCString(),
      ETag: `"${size.toString(16)}-${Math.floor(rep.stat.mtimeMs).toString(16)}${rep.encoding ? '-' + rep.encoding : ''}"`,
      'Accept-Ranges': 'bytes',
      'X-Content-Type-Options': 'nosniff',
    };
    if (rep.varies) headers.Vary = 'Accept-Encoding';
    if (rep.encoding) headers['Content-Encoding'] = rep.encoding;
    // Revalidation: the entity tag decides when the browser sent one, else the date.
    const inm = req.headers['if-none-match'];
    const ims = Date.parse(req.headers['if-modified-since'] || '');
    const fresh = inm !== undefined ? matches(inm, headers.ETag)
                                    : Number.isFinite(ims) && Math.floor(stat.mtimeMs / 1000) <= Math.floor(ims / 1000);
    if (fresh) {
      delete headers['Content-Type'];
      res.writeHead(304, headers);
      res.end();
      onResponse(res, { method: req.method, url: req.url, status: 304, bytes: 0, encoding: rep.encoding, at: req.sfAt });
      return;
    }
    let status = 200, start = 0, end = size - 1;
    if (req.headers.range !== undefined) {
      const ifRange = req.headers['if-range'];
      const rangeHolds = ifRange === undefined || ifRange.trim() === headers.ETag;
      const r = rangeHolds ? parseRange(req.headers.range, size) : null;
      if (r === 'unsatisfiable') {
        answer(req, res, 416, { 'Content-Range': `bytes */${size}`, ...(rep.varies ? { Vary: 'Accept-Encoding' } : {}) });
        return;
      }
      if (r) {
        status = 206;
        ({ start, end } = r);
        headers['Content-Range'] = `bytes ${start}-${end}/${size}`;
      }
    }
    headers['Content-Length'] = size === 0 ? 0 : end - start + 1;
    res.writeHead(status, headers);
    if (req.method === 'HEAD' || size === 0) {
      res.end();
      onResponse(res, { method: req.method, url: req.url, status, bytes: 0, encoding: rep.encoding, at: req.sfAt });
      return;
    }
    let sent = 0;
    const stream = fs.createReadStream(rep.file, { start, end });
    stream.on('data', (d) => { sent += d.length; });
    stream.on('error', () => res.destroy());
    stream.on('end', () => onResponse(res, { method: req.method, url: req.url, status, bytes: sent, encoding: rep.encoding, at: req.sfAt }));
    stream.pipe(res);
  };

  const handle = (req, res) => {
    req.sfAt = Date.now();
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      // Whatever body came with it is not read: the connection closes after the answer.
      res.setHeader('Connection', 'close');
      answer(req, res, 405, { Allow: 'GET, HEAD' });
      return;
    }
    // A GET or HEAD carries no body; one that says it does is refused unread.
    if ((req.headers['content-length'] !== undefined && req.headers['content-length'] !== '0') || req.headers['transfer-encoding'] !== undefined) {
      res.setHeader('Connection', 'close');
      answer(req, res, 413);
      return;
    }
    if (req.url.length > kMaxPath * 3) {
      answer(req, res, 414);
      return;
    }
    const { file, status } = resolveRequest(root, req.url);
    if (!file) {
      answer(req, res, status);
      return;
    }
    fs.realpath(file, (err, real) => {
      if (err || !(real === root || real.startsWith(root + path.sep))) {
        answer(req, res, 404);
        return;
      }
      fs.stat(real, (statErr, stat) => {
        if (statErr || !stat.isFile()) {
          answer(req, res, 404);
          return;
        }
        choose(req, real, stat, (rep) => send(req, res, real, stat, rep));
      });
    });
  };
  // One request's failure answers that request; the server goes on.
  const server = http.createServer({ maxHeaderSize: kMaxHeaderBytes }, (req, res) => {
    try {
      handle(req, res);
    } catch {
      answer(req, res, 400);
    }
  });
  server.maxConnections = kMaxConnections;
  server.headersTimeout = 10000;
  server.requestTimeout = 30000;
  server.keepAliveTimeout = 5000;
  server.on('clientError', (err, socket) => {
    const status = err && err.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large' : '400 Bad Request';
    if (socket.writable) socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    else socket.destroy();
  });
  const host = opts.lan ? '0.0.0.0' : '127.0.0.1';
  server.listen(opts.port, host, () => onListening(server, host));
  return server;
}

function addresses(port, lan) {
  const out = [`http://127.0.0.1:${port}/`];
  if (!lan) return out;
  for (const list of Object.values(os.networkInterfaces()))
    for (const a of list || [])
      if (a.family === 'IPv4' && !a.internal) out.push(`http://${a.address}:${port}/`);
  return out;
}

if (require.main === module) {
  const opts = parseArgs(process.argv.slice(2));
  if (!fs.existsSync(path.join(opts.root, 'index.html'))) {
    console.error(`serve.js: no web folder in '${opts.root}' (run ./play web to build it)`);
    process.exit(1);
  }
  serve(opts, (server) => {
    const port = server.address().port;
    console.log('Sprayfair is served; open one of:');
    for (const a of addresses(port, opts.lan)) console.log('  ' + a);
    if (!opts.lan) console.log('(only this machine can reach it; ./play web --lan opens it to the local network)');
    else console.log('(a page from another machine over plain http gets no offline play: browsers keep service workers to secure origins)');
    console.log('Ctrl+C stops the server.');
  });
}

module.exports = { serve, resolveRequest, parseRange, accepted };
