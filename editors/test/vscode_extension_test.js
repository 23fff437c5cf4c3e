// The VS Code extension without VS Code: its package.json as VS Code reads it (the entry, the
// activation on the language it contributes, an engine the language client accepts, the client
// pinned in the lock file), and extension.js loaded against a stand-in for VS Code's API, with
// the real vscode-languageclient: activate() builds the client for VSC scripts from the
// settings, and the server it would start, spoken to through the client's own JSON-RPC layer
// (vscode-jsonrpc), answers initialize and sends a script's diagnostics.
//
//   node vscode_extension_test.js SERVER     exit code 0 when everything holds, 1 otherwise, 77
//                                            when the extension's packages are missing
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const Module = require('module');
const { spawn } = require('child_process');

const extensionDir = path.join(__dirname, '..', 'vscode');
const server = process.argv[2];
const fromExtension = (name) => require(require.resolve(name, { paths: [extensionDir] }));
function requireOrSkip(name) {
  try {
    return fromExtension(name);
  } catch (e) {
    if (e.code !== 'MODULE_NOT_FOUND') throw e;
    console.log(`VS Code extension test skipped: missing ${name} (npm ci in editors/vscode/)`);
    process.exit(77);
  }
}

// VS Code's API as far as the extension and the client touch it while being built; any other
// name (the classes the client extends, its enums) is a class that does nothing.
const settings = { 'vandrel.languageServer': { path: server, enabled: true } };
const anything = new Proxy(function Anything() {}, {
  get: (t, p) => (p in t ? t[p] : anything),
  apply: () => anything,
});
const vscodeApi = {
  workspace: new Proxy({
    getConfiguration: (section) => ({
      get: (key, fallback) => (settings[section] && key in settings[section] ? settings[section][key] : fallback),
    }),
  }, { get: (t, p) => (p in t ? t[p] : anything) }),
  window: { createOutputChannel: () => ({ appendLine() {}, append() {}, show() {}, dispose() {} }) },
  Disposable: class { constructor(f) { this.dispose = f; } static from() { return { dispose() {} }; } },
  EventEmitter: class { constructor() { this.event = () => ({ dispose() {} }); } fire() {} dispose() {} },
};
const vscodeStub = new Proxy(vscodeApi, { get: (t, p) => (p in t ? t[p] : anything) });
const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, ...rest) {
  return request === 'vscode' ? 'vscode' : resolve.call(this, request, ...rest);
};
require.cache.vscode = { id: 'vscode', filename: 'vscode', loaded: true, exports: vscodeStub };

const semver = requireOrSkip('semver');
const rpc = requireOrSkip('vscode-jsonrpc/node');
requireOrSkip('vscode-languageclient/node');

let failures = 0;
function check(what, f) {
  try {
    f();
    console.log(`ok: ${what}`);
  } catch (e) {
    failures++;
    console.log(`FAIL: ${what}: ${e.message}`);
    if (process.env.VERBOSE) console.log(e.stack);
  }
}

const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));
const lock = JSON.parse(fs.readFileSync(path.join(extensionDir, 'package-lock.json'), 'utf8'));
const clientManifest = JSON.parse(
  fs.readFileSync(path.join(extensionDir, 'node_modules', 'vscode-languageclient', 'package.json'), 'utf8'));
check('package.json: its entry exists', () =>
  assert.ok(fs.existsSync(path.join(extensionDir, manifest.main))));
check('package.json: it activates on the language it contributes', () => {
  const ids = manifest.contributes.languages.map((l) => `onLanguage:${l.id}`);
  assert.ok(manifest.activationEvents.some((e) => ids.includes(e)), manifest.activationEvents.join());
});
check('package.json: the VS Code it asks for is one the language client runs on', () => {
  const ours = semver.minVersion(manifest.engines.vscode);
  assert.ok(semver.satisfies(ours, clientManifest.engines.vscode),
            `${manifest.engines.vscode} against the client's ${clientManifest.engines.vscode}`);
});
check('package.json: the client is pinned, and the lock file holds that version', () => {
  const wanted = manifest.dependencies['vscode-languageclient'];
  assert.ok(semver.valid(wanted), `not pinned: ${wanted}`);
  assert.strictEqual(lock.packages['node_modules/vscode-languageclient'].version, wanted);
  assert.strictEqual(clientManifest.version, wanted);
});
check('package.json: the settings extension.js reads are contributed', () => {
  const props = manifest.contributes.configuration.properties;
  assert.ok('vandrel.languageServer.path' in props && 'vandrel.languageServer.enabled' in props);
});

// The oldest VS Code the extension says it runs on: the client checks it when it is built.
vscodeApi.version = semver.minVersion(manifest.engines.vscode).version;
const extension = require(path.join(extensionDir, manifest.main));
let built;
check('activate() builds the client for VSC scripts, with the configured program', () => {
  const { LanguageClient } = fromExtension('vscode-languageclient/node');
  const start = LanguageClient.prototype.start;
  LanguageClient.prototype.start = function () { built = this; return Promise.resolve(); };
  const context = { subscriptions: [] };
  extension.activate(context);
  LanguageClient.prototype.start = start;
  assert.ok(built instanceof LanguageClient);
  assert.strictEqual(context.subscriptions[0], built);
  assert.deepStrictEqual(built.clientOptions.documentSelector, [{ language: 'vsc' }]);
  const s = extension.clientSettings(vscodeStub.workspace.getConfiguration('vandrel.languageServer'));
  assert.strictEqual(s.serverOptions.run.command, server);
});
check('a switched-off server is not started', () => {
  settings['vandrel.languageServer'].enabled = false;
  assert.strictEqual(extension.activate({ subscriptions: [] }), undefined);
  settings['vandrel.languageServer'].enabled = true;
});

// The server as the client would start it, spoken to with the client's own JSON-RPC layer; a
// server that stops answering fails the test, as the other editors' tests do, within 120 s.
setTimeout(() => {
  console.log('FAIL: the server did not answer within 120 s');
  process.exit(1);
}, 120000).unref();
(async () => {
  const run = extension.clientSettings(vscodeStub.workspace.getConfiguration('vandrel.languageServer')).serverOptions.run;
  const child = spawn(run.command, run.args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  const diagnostics = new Promise((done) =>
    connection.onNotification('textDocument/publishDiagnostics', (p) => done(p)));
  connection.listen();
  try {
    const init = await connection.sendRequest('initialize', { processId: process.pid, rootUri: null, capabilities: {} });
    check('the server answers initialize with hovers and completion', () => {
      assert.strictEqual(init.capabilities.hoverProvider, true);
      assert.ok(init.capabilities.completionProvider);
    });
    connection.sendNotification('initialized', {});
    connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri: 'file:///tmp/X.VSC', languageId: 'vsc', version: 1, text: 'menu "@YELOW@x"\n' },
    });
    const p = await diagnostics;
    check('the server sends the script\'s diagnostics', () => {
      const code = p.diagnostics.find((d) => d.code === 'code');
      assert.ok(code, JSON.stringify(p.diagnostics));
      // The range covers the word the finding names: the colour name YELOW inside @YELOW@.
      assert.deepStrictEqual(code.range, { start: { line: 0, character: 7 }, end: { line: 0, character: 12 } });
    });
    await connection.sendRequest('shutdown');
    connection.sendNotification('exit');
  } catch (e) {
    failures++;
    console.log(`FAIL: talking to the server: ${e.message}`);
  }
  child.on('exit', () => process.exit(failures ? 1 : 0));
})();
