// The playground page: the editor, the screen, the screen files and the runs of the engine.
// The engine (vandrel.js/vandrel.wasm) runs vdplay's entry with its simulated host; while a menu
// waits, the engine is paused inside its time-slice release and the page goes on (Asyncify).
"use strict";

(() => {
  performance.mark("vd-script");
  const $ = (id) => document.getElementById(id);
  const columns = 80;
  const rows = 25;
  const cellWidth = 9;
  const cellHeight = 16;
  const runDir = "/run";        // what the engine sees: its copy of the script, screen files, state
  const checkDir = "/play";     // the script as written, for the checker
  const reloadDelayMs = 300;
  const shareFileLimit = 24 * 1024;  // screen files ride along in a share link up to this in all

  // Scan codes of the keys the page passes on (the PC keyboard's).
  const scanCodes = {
    Escape: 0x01, Backspace: 0x0e, Enter: 0x1c, " ": 0x39,
    F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43,
    F10: 0x44, Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d,
    End: 0x4f, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
  };
  // Tab stays the browser's, so that the keyboard can leave the screen.
  const controlKeys = { Escape: 27, Backspace: 8, Enter: 13, " ": 32 };

  let vd = null;  // the engine module
  const state = {
    files: new Map(),       // screen files: upper-case name -> { name, bytes }
    refused: [],            // files not taken: { name, why }, shown in the list of files
    crlf: true,             // the script's lines end in CR LF
    running: null,          // promise of the run in progress
    requested: null,        // the run to start next: { fresh, unattended }
    ended: false,           // the last run ended by itself; a key starts it again
    firstMenuMs: null,      // page load to the first complete menu on the canvas
    engineReadyMs: null,    // page load to the engine's module being ready
    findings: [],
    reloadTimer: 0,
    runs: 0,
  };

  // ---- code page 437 -------------------------------------------------------------------------

  let toUnicode = null;    // byte -> string
  let unitOf = null;       // byte -> its UTF-16 code unit (every character of the code page has one)
  let byteOf = null;       // UTF-16 code unit -> byte, or -1

  function makeCodePage() {
    toUnicode = new Array(256);
    unitOf = new Uint16Array(vd.HEAPU8.buffer.slice(vd._pg_cp437_table(), vd._pg_cp437_table() + 512));
    byteOf = new Int16Array(0x10000).fill(-1);
    for (let b = 255; b >= 0; --b) byteOf[unitOf[b]] = b;  // the lowest byte wins
    // Line ends and tabs stay what they are in a text file.
    for (const b of [9, 10, 13]) {
      unitOf[b] = b;
      byteOf[b] = b;
    }
    for (let b = 0; b < 256; ++b) toUnicode[b] = String.fromCharCode(unitOf[b]);
  }

  // The code page 437 byte shown as a code point, or undefined.
  function byteFor(codePoint) {
    return codePoint < 0x10000 && byteOf[codePoint] >= 0 ? byteOf[codePoint] : undefined;
  }

  function decode(bytes) {
    const units = new Uint16Array(bytes.length);
    for (let i = 0; i < bytes.length; ++i) units[i] = unitOf[bytes[i]];
    return new TextDecoder("utf-16le").decode(units);
  }

  // The code page 437 bytes of text; characters the code page lacks become "?" and are counted
  // (a character outside the 16-bit plane once).
  function encode(text) {
    const out = new Uint8Array(text.length);
    let length = 0;
    let missing = 0;
    for (let i = 0; i < text.length; ++i) {
      const unit = text.charCodeAt(i);
      const b = byteOf[unit];
      if (b >= 0) {
        out[length++] = b;
        continue;
      }
      if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length) {
        const next = text.charCodeAt(i + 1);
        if (next >= 0xdc00 && next < 0xe000) ++i;
      }
      out[length++] = 0x3f;
      ++missing;
    }
    return { bytes: out.slice(0, length), missing };
  }

  function scriptBytes() {
    let text = $("source").value;
    if (state.crlf) text = text.replace(/\n/g, "\r\n");
    return encode(text);
  }

  // Puts a script into the editor; the line numbers follow unless the caller checks it at once.
  function setScript(name, bytes, gutter = true) {
    $("script-name").value = name;
    const text = decode(bytes);
    const lines = text.split("\n").length - 1;
    const crlfLines = (text.match(/\r\n/g) || []).length;
    state.crlf = lines === 0 ? true : crlfLines * 2 >= lines;
    $("source").value = text.replace(/\r\n/g, "\n");
    if (gutter) updateGutter();
  }

  function scriptName() {
    const name = $("script-name").value.trim().replace(/[\\/:\u0000-\u001f]/g, "");
    return name && name !== "." && name !== ".." ? name : "MAIN.VSC";
  }

  // Why name cannot be a file beside the script, or "" when it can: a file is written into the
  // engine's directory under its name, so the name must be one entry of that directory.
  function fileNameProblem(name) {
    if (typeof name !== "string" || name === "") return "no name";
    if (/[\/\\]/.test(name)) return "a file name may not hold / or \\";
    if (name === "." || name === "..") return "a file name may not be . or ..";
    if (/[\u0000-\u001f\u007f]/.test(name)) return "a file name may not hold control characters";
    if (name.length > 255) return "a file name may not be longer than 255 characters";
    return "";
  }

  // ---- files in the engine's file system -----------------------------------------------------

  // Writes what a run needs. The engine's copy of the script ends in a "static" line, so that the
  // current option survives a reload through the player's own state file; a fresh run starts
  // without that file and so on the script's own first option.
  function prepareFiles(fresh) {
    const { bytes } = scriptBytes();
    const name = scriptName();
    for (const dir of [runDir, checkDir]) {
      for (const entry of vd.FS.readdir(dir)) {
        if (entry === "." || entry === "..") continue;
        const keep = dir === runDir && !fresh && /^VNDLSTAT\.|^VNDLTMP\./i.test(entry);
        if (!keep) vd.FS.unlink(dir + "/" + entry);
      }
      for (const f of state.files.values()) vd.FS.writeFile(dir + "/" + f.name, f.bytes);
    }
    vd.FS.writeFile(checkDir + "/" + name, bytes);
    const endsInLine = bytes.length === 0 || bytes[bytes.length - 1] === 10;
    const tail = new TextEncoder().encode((endsInLine ? "" : "\r\n") + "static\r\n");
    const copy = new Uint8Array(bytes.length + tail.length);
    copy.set(bytes);
    copy.set(tail, bytes.length);
    vd.FS.writeFile(runDir + "/" + name, copy);
  }

  // ---- the checker ---------------------------------------------------------------------------

  function check() {
    const name = scriptName();
    const path = checkDir + "/" + name;
    // Called directly: ccall takes any call made while the engine is paused for an asynchronous one.
    const size = vd.lengthBytesUTF8(path) + 1;
    const argument = vd._malloc(size);
    vd.stringToUTF8(path, argument, size);
    const worst = vd._pg_check(argument);
    vd._free(argument);
    const text = vd.UTF8ToString(vd._pg_check_text());
    const findings = [];
    for (const json of text.split("\n")) {
      if (!json) continue;
      const f = JSON.parse(json);
      let line = f.line || 0;
      const m = /in line (\d+)/.exec(f.message);
      if (!line && m) line = Number(m[1]);
      const label = f.severity === "note" ? "note" : f.severity === "error" ? "" : "warning";
      const text = (label ? label + ": " : "") + f.message + (f.class && f.class !== "load" ? " [" + f.class + "]" : "");
      findings.push({ line, column: f.column || 0, text, error: f.severity === "error", note: f.severity === "note" });
    }
    state.findings = findings;
    const list = $("findings");
    list.textContent = "";
    for (const f of findings) {
      const li = document.createElement("li");
      li.textContent = (f.line ? "line " + f.line + (f.column ? ":" + f.column : "") + ": " : "") + f.text;
      li.className = f.error ? "error" : f.note ? "note" : "";
      li.addEventListener("click", () => goToLine(f.line));
      list.appendChild(li);
    }
    const { missing } = scriptBytes();
    if (missing > 0) {
      const li = document.createElement("li");
      li.className = "error";
      li.textContent = missing + " character(s) that code page 437 does not have are saved as ?";
      list.appendChild(li);
    }
    $("check-summary").textContent =
        worst === 0 ? "- no findings" : worst === 1 ? "- warnings" : "- the script does not load";
    updateGutter();
  }

  function updateGutter() {
    const count = $("source").value.split("\n").length;
    const marks = new Map();
    for (const f of state.findings) {
      if (f.line && !f.note) marks.set(f.line, (marks.get(f.line) === "marked" || f.error) ? "marked" : "warned");
    }
    const gutter = $("gutter");
    gutter.textContent = "";
    for (let i = 1; i <= count; ++i) {
      const span = document.createElement("span");
      span.textContent = String(i);
      if (marks.has(i)) {
        span.className = marks.get(i);
        span.title = state.findings.filter((f) => f.line === i).map((f) => f.text).join("\n");
      }
      gutter.appendChild(span);
      gutter.appendChild(document.createTextNode("\n"));
    }
    gutter.scrollTop = $("source").scrollTop;
  }

  function goToLine(line) {
    if (!line) return;
    const source = $("source");
    const lines = source.value.split("\n");
    let start = 0;
    for (let i = 0; i < line - 1 && i < lines.length; ++i) start += lines[i].length + 1;
    const end = start + (lines[line - 1] || "").length;
    source.focus();
    source.setSelectionRange(start, end);
    source.scrollTop = Math.max(0, (line - 5) * 18);
  }

  // ---- runs ----------------------------------------------------------------------------------

  function arguments_(unattended) {
    const args = ["VDPLAY"];
    if ($("runtime-info").checked) args.push("-L");
    if (unattended) {
      args.push("-T" + unattended.ticks);
      if (unattended.keys) args.push("-K" + unattended.keys);
      if (unattended.instant) args.push("--fast");
    }
    args.push(scriptName());
    return args.join("\n");
  }

  // Starts a run; a run in progress is ended first (the engine sees the caller go).
  function startRun(fresh, unattended = null) {
    // A fresh start still pending stays fresh when a reload is asked for before it begins.
    const pending = state.requested;
    state.requested = { fresh: fresh || (pending !== null && pending.fresh), unattended };
    state.ended = false;
    if (state.running) {
      vd._pg_stop();
      return;
    }
    runLoop();
  }

  async function runLoop() {
    while (state.requested) {
      const r = state.requested;
      state.requested = null;
      prepareFiles(r.fresh);
      note(r.unattended ? "Unattended run..." : refusedNote());
      ++state.runs;
      state.running = vd.ccall("pg_run", "number", ["string"], [arguments_(r.unattended)],
                               { async: true });
      await state.running;
      state.running = null;
      screenChanged();
      if (!state.requested) {
        state.ended = true;
        note(r.unattended
                 ? "The unattended run is over after " + r.unattended.ticks +
                       " ticks: this is its final screen. Press a key on the screen to play the menu again."
                 : "The menu has ended. Press a key on the screen (or Restart) to play it again.");
      }
    }
  }

  function scheduleReload() {
    clearTimeout(state.reloadTimer);
    state.reloadTimer = setTimeout(() => {
      prepareFiles(false);
      check();
      startRun(false);
    }, reloadDelayMs);
  }

  function note(text) { $("note").textContent = text; }

  // What the note under the screen says while files are refused.
  function refusedNote() {
    if (!state.refused.length) return "";
    return "Not taken: " + state.refused.map((r) => JSON.stringify(r.name).slice(0, 80)).join(", ") +
           " (see Screen files).";
  }

  // ---- the screen ----------------------------------------------------------------------------

  // The pixels are drawn by the engine's module (pg_draw: only the cells whose look changed);
  // the page puts the changed box onto the canvas.
  const canvas = $("screen");
  const context = canvas.getContext("2d");
  const width = columns * cellWidth;
  const height = rows * cellHeight;
  let blinkFrame = 0;   // counts 8/70 s steps of the VGA's blink
  let drawQueued = false;

  // Hands the font and the colours of font.js to the module.
  function makeFont() {
    vd.HEAPU8.set(fromBase64(vdFont), vd._pg_font());
    const colours = vd.HEAPU8.subarray(vd._pg_palette(), vd._pg_palette() + 64);
    vdPalette.forEach((hex, i) => {
      colours[4 * i] = parseInt(hex.slice(1, 3), 16);
      colours[4 * i + 1] = parseInt(hex.slice(3, 5), 16);
      colours[4 * i + 2] = parseInt(hex.slice(5, 7), 16);
      colours[4 * i + 3] = 255;
    });
  }

  // A picture in the module's memory as an ImageData (a view of that memory: put it on a canvas
  // before the module runs again).
  function imageAt(address) {
    return new ImageData(new Uint8ClampedArray(vd.HEAPU8.buffer, address, width * height * 4), width, height);
  }

  function screenBytes() {
    const at = vd._pg_screen();
    return at ? vd.HEAPU8.subarray(at, at + columns * rows * 2) : null;
  }

  // The dump vdplay writes: the 4000 bytes of the screen and the host's cursor column and row.
  function dump() {
    const out = new Uint8Array(4002);
    const screen = screenBytes();
    if (screen) out.set(screen);
    out[4000] = vd._pg_host_cursor_x() & 0xff;
    out[4001] = vd._pg_host_cursor_y() & 0xff;
    return out;
  }

  // The canvas holds the screen with blinking text lit and no cursor. Over it lie the blink's
  // dark phase (one block a run of blinking cells, in the cells' background colour) and the
  // cursor (the VGA's two pixel rows in the cell's foreground colour); the blink shows or hides
  // these layers, which redraws no pixels of the canvas.
  const blinkLayer = $("blink-off");
  const cursorBar = $("cursor");
  let cursorShown = false;   // the screen has a cursor to blink
  let textBlinks = false;    // the screen has blinking text

  function draw() {
    drawQueued = false;
    const screen = screenBytes();
    if (!screen) return;
    const box = vd._pg_draw();
    if (box !== -1) {
      const x0 = box & 0xff, y0 = (box >> 8) & 0xff, x1 = (box >> 16) & 0xff, y1 = (box >> 24) & 0xff;
      context.putImageData(imageAt(vd._pg_canvas()), 0, 0, x0 * cellWidth, y0 * cellHeight,
                           (x1 - x0 + 1) * cellWidth, (y1 - y0 + 1) * cellHeight);
      showBottomLine(screen);
      if (state.firstMenuMs === null && state.runs > 0) {
        state.firstMenuMs = performance.now();
        // The main thread is done with the frame that shows it when a task queued in that
        // frame runs.
        requestAnimationFrame(() => setTimeout(() => performance.mark("vd-menu-frame-done")));
      }
    }
    layBlink(screen);
  }

  // A cell whose foreground is its background shows neither blink nor cursor (how a menu hides
  // the cursor).
  function plain(attribute) { return (attribute & 15) === ((attribute >> 4) & 7); }

  function place(element, x, y, cells, colour) {
    element.style.left = x * cellWidth + "px";
    element.style.top = y * cellHeight + "px";
    element.style.width = cells * cellWidth + "px";
    element.style.background = colour;
  }

  function layBlink(screen) {
    const blocks = [];
    for (let y = 0; y < rows; ++y) {
      for (let x = 0; x < columns; ++x) {
        const attribute = screen[2 * (y * columns + x) + 1];
        if (!(attribute & 0x80) || plain(attribute)) continue;
        const colour = vdPalette[(attribute >> 4) & 7];
        const last = blocks[blocks.length - 1];
        if (last && last.y === y && last.x + last.cells === x && last.colour === colour) ++last.cells;
        else blocks.push({ x, y, cells: 1, colour });
      }
    }
    textBlinks = blocks.length > 0;
    while (blinkLayer.childElementCount > blocks.length) blinkLayer.lastChild.remove();
    blocks.forEach((b, i) => {
      const element = blinkLayer.children[i] || blinkLayer.appendChild(document.createElement("div"));
      place(element, b.x, b.y, b.cells, b.colour);
    });
    const cx = vd._pg_cursor_x() - 1;
    const cy = vd._pg_cursor_y() - 1;
    const inside = cx >= 0 && cx < columns && cy >= 0 && cy < rows;
    const attribute = inside ? screen[2 * (cy * columns + cx) + 1] : 0;
    cursorShown = inside && !plain(attribute);
    if (cursorShown) place(cursorBar, cx, cy, 1, vdPalette[attribute & 15]);
    showBlinkPhase();
    watchBlink();
  }

  // The phase of the VGA's blink: the cursor changes every 8 frames of 70 Hz, blinking text
  // every 16.
  // Each layer is a composited layer of its own, and a phase changes only its opacity: the browser
  // neither lays out nor paints anything for it.
  function showBlinkPhase() {
    const dark = textBlinks && (blinkFrame & 2) !== 0;
    const bar = cursorShown && (blinkFrame & 1) === 0;
    if (blinkLayer.style.opacity !== (dark ? "1" : "0")) blinkLayer.style.opacity = dark ? "1" : "0";
    if (cursorBar.style.opacity !== (bar ? "1" : "0")) cursorBar.style.opacity = bar ? "1" : "0";
  }

  function showBottomLine(screen) {
    let text = "";
    for (let x = 0; x < columns; ++x) text += toUnicode[screen[2 * (24 * columns + x)]];
    text = text.trimEnd();
    if ($("bottom-line").textContent !== text) $("bottom-line").textContent = text;
  }

  // Called by the engine whenever it has drawn and is about to wait.
  // Only a screen that looks different asks the browser for a frame.
  function screenChanged() {
    if (drawQueued || !vd._pg_changed()) return;
    if (state.firstMenuMs === null) {
      draw();  // the first menu goes onto the canvas at once
      return;
    }
    drawQueued = true;
    requestAnimationFrame(draw);
  }

  // The blink's timer runs only while something blinks visibly, and wakes only when the look
  // changes: every 8 frames with a cursor, every 16 for blinking text alone.
  let blinkTimer = 0;
  let blinkStep = 0;

  function watchBlink() {
    const step = cursorShown ? 1 : textBlinks ? 2 : 0;
    if (step === blinkStep) return;
    clearInterval(blinkTimer);
    blinkTimer = 0;
    blinkStep = step;
    if (step === 0) return;
    blinkFrame &= ~(step - 1);
    blinkTimer = setInterval(() => {
      blinkFrame += step;
      showBlinkPhase();
    }, step * 8000 / 70);
  }

  // A PNG of the screen as vdshot draws it: blinking text steady, no cursor.
  function pngBlob() {
    const off = document.createElement("canvas");
    off.width = width;
    off.height = height;
    off.getContext("2d").putImageData(imageAt(vd._pg_still_picture()), 0, 0);
    return new Promise((resolve) => off.toBlob(resolve, "image/png"));
  }

  // ---- keys ----------------------------------------------------------------------------------

  function onScreenKey(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    let scan = 0;
    let character = 0;
    if (event.key in controlKeys) {
      scan = scanCodes[event.key];
      character = controlKeys[event.key];
    } else if (event.key in scanCodes) {
      scan = scanCodes[event.key];
    } else if ([...event.key].length === 1) {
      const b = byteFor(event.key.codePointAt(0));
      if (b === undefined || b < 32) return;
      character = b;
    } else {
      return;
    }
    event.preventDefault();
    if (state.ended) {
      startRun(true);
      return;
    }
    vd._pg_key(scan, character);
  }

  // ---- share links ---------------------------------------------------------------------------

  function toBase64(bytes) {
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }

  function fromBase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const raw = atob(text);
    const out = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) out[i] = raw.charCodeAt(i);
    return out;
  }

  async function pipe(bytes, stream) {
    const response = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await response.arrayBuffer());
  }

  async function shareLink() {
    const payload = { name: scriptName(), script: toBase64(scriptBytes().bytes), files: {} };
    let room = shareFileLimit;
    const left = [];
    for (const f of state.files.values()) {
      if (f.bytes.length <= room) {
        payload.files[f.name] = toBase64(f.bytes);
        room -= f.bytes.length;
      } else {
        left.push(f.name);
      }
    }
    const packed = await pipe(new TextEncoder().encode(JSON.stringify(payload)),
                              new CompressionStream("deflate-raw"));
    const code = toBase64(packed).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
    const url = location.href.split("#")[0] + "#v1=" + code;
    history.replaceState(null, "", url);
    try {
      await navigator.clipboard.writeText(url);
      note("The link is in the address bar and on the clipboard." +
           (left.length ? " Too large to go along: " + left.join(", ") : ""));
    } catch (e) {
      note("The link is in the address bar." + (left.length ? " Too large to go along: " + left.join(", ") : ""));
    }
    return url;
  }

  async function loadShared(fragment, gutter = true) {
    const m = /^#v1=([A-Za-z0-9_-]+)$/.exec(fragment);
    if (!m) return false;
    const b64 = m[1].replace(/-/g, "+").replace(/_/g, "/");
    const packed = fromBase64(b64 + "=".repeat((4 - (b64.length % 4)) % 4));
    const json = new TextDecoder().decode(await pipe(packed, new DecompressionStream("deflate-raw")));
    const payload = JSON.parse(json);
    state.files.clear();
    state.refused = [];
    const files = payload.files && typeof payload.files === "object" ? payload.files : {};
    // A file the page cannot take is named in the list as refused; the rest of the link works.
    for (const [name, data] of Object.entries(files)) {
      let bytes = null;
      try {
        bytes = fromBase64(String(data));
      } catch (e) {
        refuseFile(name, "its contents are not base64");
        continue;
      }
      addFile(name, bytes);
    }
    setScript(String(payload.name || "MAIN.VSC"), fromBase64(String(payload.script || "")), gutter);
    return true;
  }

  // ---- files ---------------------------------------------------------------------------------

  // Takes a screen file; one whose name cannot be a file beside the script is refused instead.
  function addFile(name, bytes) {
    const why = fileNameProblem(name);
    if (why) {
      refuseFile(name, why);
      return false;
    }
    state.files.set(name.toUpperCase(), { name, bytes });
    showFiles();
    return true;
  }

  function refuseFile(name, why) {
    state.refused.push({ name: String(name), why });
    showFiles();
  }

  function showFiles() {
    const list = $("file-list");
    list.textContent = "";
    for (const [key, f] of state.files) {
      const li = document.createElement("li");
      li.textContent = f.name + " (" + f.bytes.length + " bytes)";
      const remove = document.createElement("button");
      remove.type = "button";
      remove.textContent = "remove";
      remove.addEventListener("click", () => {
        state.files.delete(key);
        showFiles();
        scheduleReload();
      });
      li.appendChild(remove);
      list.appendChild(li);
    }
    state.refused.forEach((r, i) => {
      const li = document.createElement("li");
      li.className = "refused";
      li.textContent = JSON.stringify(r.name).slice(0, 80) + " refused: " + r.why;
      const dismiss = document.createElement("button");
      dismiss.type = "button";
      dismiss.textContent = "dismiss";
      dismiss.addEventListener("click", () => {
        state.refused.splice(i, 1);
        showFiles();
      });
      li.appendChild(dismiss);
      list.appendChild(li);
    });
  }

  async function takeFiles(fileList) {
    for (const file of fileList) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (/\.vsc$/i.test(file.name)) setScript(file.name, bytes);
      else addFile(file.name, bytes);
    }
    scheduleReload();
  }

  function download(name, blob) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  // ---- start ---------------------------------------------------------------------------------

  function wire() {
    const source = $("source");
    source.addEventListener("input", () => {
      updateGutter();
      scheduleReload();
    });
    source.addEventListener("scroll", () => { $("gutter").scrollTop = source.scrollTop; });
    $("script-name").addEventListener("change", scheduleReload);
    $("runtime-info").addEventListener("change", () => startRun(false));
    $("restart").addEventListener("click", () => {
      startRun(true);
      canvas.focus();
    });
    canvas.addEventListener("keydown", onScreenKey);
    canvas.addEventListener("mousedown", () => canvas.focus());
    $("download-script").addEventListener("click", () =>
      download(scriptName(), new Blob([scriptBytes().bytes], { type: "application/octet-stream" })));
    $("download-dump").addEventListener("click", () =>
      download("VDPLAY.SCR", new Blob([dump()], { type: "application/octet-stream" })));
    $("download-png").addEventListener("click", async () => download("VDPLAY.png", await pngBlob()));
    $("share").addEventListener("click", shareLink);
    $("run-unattended").addEventListener("click", () => {
      const ticks = Math.max(1, Math.floor(Number($("ticks").value) || 182));
      startRun(true, { ticks, keys: $("keys").value, instant: $("instant").checked });
      canvas.focus();
    });
    $("file-picker").addEventListener("change", (e) => takeFiles(e.target.files));
    document.addEventListener("dragover", (e) => {
      e.preventDefault();
      document.body.classList.add("dragging");
    });
    document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
    document.addEventListener("drop", (e) => {
      e.preventDefault();
      document.body.classList.remove("dragging");
      if (e.dataTransfer && e.dataTransfer.files.length) takeFiles(e.dataTransfer.files);
    });
    window.addEventListener("hashchange", async () => {
      if (await loadShared(location.hash)) {
        check();
        startRun(true);
      }
    });
  }

  // The example the page opens with comes inside the page (vdExample: name -> base64).
  function loadExample() {
    addFile("MAIN.ANS", fromBase64(vdExample["MAIN.ANS"]));
    setScript("MAIN.VSC", fromBase64(vdExample["MAIN.VSC"]), false);
  }

  // The engine's module, instantiated from the code compiled while the page loaded (vdWasm).
  function instantiateWasm(imports, receive) {
    window.vdWasm
        .then((module) => WebAssembly.instantiate(module, imports).then((instance) => {
          performance.mark("vd-instantiated");
          receive(instance, module);
        }))
        .catch((e) => note("The playground could not start: " + e.message));
    return {};
  }

  async function start() {
    vd = await createVandrel({ vdScreenChanged: screenChanged, instantiateWasm });
    state.engineReadyMs = performance.now();
    makeFont();
    makeCodePage();
    vd.FS.mkdir(runDir);
    vd.FS.mkdir(checkDir);
    vd.FS.chdir(runDir);
    if (location.hash.startsWith("#v1=")) await loadShared(location.hash, false);
    else loadExample();
    wire();
    performance.mark("vd-run");
    startRun(true);
    canvas.focus();
    // The findings and line numbers come once the frame that shows the first menu is done.
    requestAnimationFrame(() => setTimeout(check));
  }

  // What the tests and the measuring script read.
  window.vdPlayground = {
    dump,
    encode: () => scriptBytes().bytes,
    findings: () => state.findings,
    firstMenuMs: () => state.firstMenuMs,
    engineReadyMs: () => state.engineReadyMs,
    runs: () => state.runs,
    running: () => state.running !== null,
    pngBlob,
    shareLink,
    engine: () => vd,
  };
  window.vdPlayground.ready = start().catch((e) => {
    note("The playground could not start: " + e.message);
    throw e;
  });
})();
