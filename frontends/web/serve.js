#!/usr/bin/env node
// Serves the web build (build/web/) on a local port. Bound to the loopback address unless
// --lan is given, which opens it to the local network so a phone on the same network can
// play; the addresses to open are printed either way. Only files inside the build folder
// are served: a request path is resolved and refused when it leaves the folder.
'use strict';
const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');

function parseArgs(argv) {
  const opts = { root: path.resolve(__dirname, '../../build/web'), port: 8080, lan: false };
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
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.wav': 'audio/wav',
  '.json': 'application/json',
};

// Longer request paths are refused before they reach the file system.
const kMaxPath = 1024;

// The file a request path names inside `root`, or null when it names none: bad escapes, NUL
// bytes, overlong paths and every way out of the folder ("..", encoded or not) end here.
function resolveRequest(root, url) {
  let rel;
  try {
    rel = decodeURIComponent(new URL(url, 'http://x').pathname);
  } catch {
    return { status: 400 };
  }
  if (rel.length > kMaxPath || rel.includes('\0')) return { status: 400 };
  if (rel.endsWith('/')) rel += 'index.html';
  const file = path.resolve(root, '.' + rel);
  if (file !== root && !file.startsWith(root + path.sep)) return { status: 404 };
  return { file };
}

function serve(opts, onListening) {
  const root = fs.realpathSync(opts.root);
  const answer = (res, status) => {
    if (res.headersSent) {
      res.destroy();
      return;
    }
    res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
    res.end(status === 400 ? 'bad request' : 'not found');
  };
  const handle = (req, res) => {
    const { file, status } = resolveRequest(root, req.url);
    if (!file) {
      answer(res, status);
      return;
    }
    fs.realpath(file, (err, real) => {
      if (err || !(real === root || real.startsWith(root + path.sep))) {
        answer(res, 404);
        return;
      }
      fs.readFile(real, (readErr, body) => {
        if (readErr) {
          answer(res, 404);
          return;
        }
        res.writeHead(200, {
          'Content-Type': kTypes[path.extname(real)] || 'application/octet-stream',
          'Cache-Control': 'no-cache',
        });
        res.end(body);
      });
    });
  };
  // One request's failure answers that request; the server goes on.
  const server = http.createServer((req, res) => {
    try {
      handle(req, res);
    } catch {
      answer(res, 400);
    }
  });
  server.on('clientError', (err, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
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
    console.error(`serve.js: no web build in '${opts.root}' (run ./play web to build it)`);
    process.exit(1);
  }
  serve(opts, (server) => {
    const port = server.address().port;
    console.log('Sprayfair is served; open one of:');
    for (const a of addresses(port, opts.lan)) console.log('  ' + a);
    if (!opts.lan) console.log('(only this machine can reach it; ./play web --lan opens it to the local network)');
    console.log('Ctrl+C stops the server.');
  });
}

module.exports = { serve, resolveRequest };
