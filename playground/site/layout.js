// The layout mode: the screen as an editor of where the menu's texts stand. Every option, help
// text and task text is an outline over the screen, cut at its position codes, as the checker
// draws them (engine.checkLayout). Picking one marks its line; dragging it or the arrow keys
// change the digits of its position code and no other byte; the checker's findings about
// overlaps, the screen's edges and the art mark the outlines they concern.
import { $, button } from "./dom.js";
import { CheckResult, FindingClass, Severity, columns, rows } from "./engine.js";

const problemClasses = new Set([FindingClass.overlap, FindingClass.edge, FindingClass.art]);
const clamp = (v, low, high) => Math.max(low, Math.min(high, v));

// The outline of piece of text t, by the text and the piece's place among all of the text's.
const pieceId = (t, piece) => `${t.kind}-${t.number}-${t.pieces.indexOf(piece)}`;

// Where a piece stands: its code's column and row, or where the cursor was as it began.
const placeOf = (piece) => (piece.x ? [piece.x[2], piece.y[2]] : piece.at);

const sourceOffset = (item) => (item.piece.code ? item.piece.code[0] : (item.piece.insert ?? item.text.open ?? 0));

function name(item) {
  const t = item.text;
  const base =
    t.kind === "option"
      ? "Option " + t.number
      : t.kind === "help"
        ? "Help text of option " + t.number
        : "Task " + t.number;
  return item.parts > 1 ? `${base}, part ${item.part} of ${item.parts}` : base;
}

// The layout mode over screen, editing the script of editor through history; the checker brings
// the layout with each check while it is on, and runs draw the menu on the option picked.
export function createLayout({ editor, checker, history, runs, screen }) {
  const layer = $("layout-layer");
  const tip = $("layout-tip");
  const toggle = $("layout-toggle");

  let on = false;
  let loads = true; // the script loads, so it has a layout
  let texts = []; // the checker's: { kind, number, line, open, close, unsized, endX, endY, pieces }
  let items = []; // the outlines: { id, text, piece, part, parts, cells, box, element, problems }
  let problems = new Map(); // line -> the checker's messages about the text there
  let selectedId = null;
  let openOption = 0; // the option the engine was last asked to open on
  let drag = null; // { item, from, dx, dy }: the cell it began on and how far it has come

  function say(text) {
    $("layout-status").textContent = text;
  }

  function describe(item) {
    const [x, y] = placeOf(item.piece);
    const { number } = editor.lineAtByte(sourceOffset(item));
    let text = `${name(item)}, line ${number}: column ${x}, row ${y}, ${item.cells.size} cells`;
    if (item.piece.why) text += `; it cannot be moved here: ${item.piece.why}`;
    else if (!item.piece.code) text += "; it has no position code yet: a move gives it one";
    if (item.problems.length) text += ". Problem: " + item.problems.join("; ");
    return text;
  }

  // ---- the outlines -------------------------------------------------------------------------

  function buildItems() {
    const list = [];
    for (const t of texts) {
      const drawn = t.pieces.filter((p) => p.cells.length > 0);
      drawn.forEach((piece, k) => {
        const cells = new Set();
        const box = { x0: columns, y0: rows, x1: 1, y1: 1 };
        for (const [x, y, n] of piece.cells) {
          for (let i = 0; i < n; ++i) cells.add((y - 1) * columns + x - 1 + i);
          box.x0 = Math.min(box.x0, x);
          box.x1 = Math.max(box.x1, x + n - 1);
          box.y0 = Math.min(box.y0, y);
          box.y1 = Math.max(box.y1, y);
        }
        list.push({
          id: pieceId(t, piece),
          text: t,
          piece,
          part: k + 1,
          parts: drawn.length,
          cells,
          box,
          element: null,
          problems: problems.get(t.line) || [],
        });
      });
    }
    return list;
  }

  // The outlines in the layer, kept by their ids so that the focused one keeps the focus.
  function render() {
    const shown = [...layer.children];
    const same = shown.length === items.length && shown.every((e, i) => e.dataset.id === items[i].id);
    const focused =
      document.activeElement && document.activeElement.parentElement === layer
        ? document.activeElement.dataset.id
        : null;
    if (!same) layer.textContent = "";
    items.forEach((item, i) => {
      let e = same ? shown[i] : null;
      if (!e) {
        e = document.createElement("div");
        e.dataset.id = item.id;
        e.tabIndex = 0;
        e.setAttribute("role", "button");
        e.setAttribute("aria-describedby", "layout-keys");
        layer.appendChild(e);
      }
      item.element = e;
      const { x0, y0, x1, y1 } = item.box;
      e.style.left = `${((x0 - 1) * 100) / columns}%`;
      e.style.top = `${((y0 - 1) * 100) / rows}%`;
      e.style.width = `${((x1 - x0 + 1) * 100) / columns}%`;
      e.style.height = `${((y1 - y0 + 1) * 100) / rows}%`;
      e.style.transform = "";
      e.className =
        `piece ${item.text.kind}` +
        (item.problems.length ? " problem" : "") +
        (item.piece.why ? " fixed" : "") +
        (item.id === selectedId ? " selected" : "");
      e.setAttribute("aria-label", describe(item));
      if (item.id === selectedId) e.setAttribute("aria-current", "true");
      else e.removeAttribute("aria-current");
    });
    if (!same && focused) items.find((i) => i.id === focused)?.element.focus({ preventScroll: true });
  }

  function listProblems() {
    const list = $("layout-problems");
    list.textContent = "";
    for (const t of texts) {
      const item = items.find((i) => i.text === t);
      for (const message of problems.get(t.line) || []) {
        if (!item) continue;
        const li = document.createElement("li");
        li.appendChild(button(`${name({ ...item, parts: 1 })}: ${message}`, () => select(item, true)));
        list.appendChild(li);
      }
    }
    $("layout-problems-title").hidden = list.childElementCount === 0;
  }

  function showTip(item) {
    if (!item || drag) {
      tip.hidden = true;
      return;
    }
    const { number, text } = editor.lineAtByte(sourceOffset(item));
    tip.textContent = "";
    const add = (content, className) => {
      const d = document.createElement("div");
      d.textContent = content;
      if (className) d.className = className;
      tip.appendChild(d);
    };
    add(`${name(item)} - line ${number}`, "title");
    add(text.length > 96 ? text.slice(0, 95) + "\u2026" : text, "line");
    for (const p of item.problems) add(p, "problem");
    if (item.piece.why) add("It cannot be moved here: " + item.piece.why + ".");
    tip.style.left = "0px";
    tip.style.top = "0px";
    tip.style.width = "";
    tip.classList.remove("outside");
    tip.hidden = false;
    placeTip(item);
  }

  // Puts the tip where it hides no option and not the text it is about: the nearest free place on
  // the screen, under or over the text, beside it, or at the edges of the screen; where the screen
  // has no such place, over the screen (under it lie the keys for touch screens).
  function placeTip(item) {
    const screenBox = layer.parentElement.getBoundingClientRect();
    const area = layer.getBoundingClientRect();
    const ox = area.left - screenBox.left;
    const oy = area.top - screenBox.top;
    const cw = area.width / columns;
    const ch = area.height / rows;
    // Its size where it has the most room; it keeps that width wherever it goes.
    const width = Math.ceil(tip.getBoundingClientRect().width);
    const height = Math.ceil(tip.getBoundingClientRect().height);
    tip.style.width = `${width}px`;
    const rectOf = (box) => ({
      left: ox + (box.x0 - 1) * cw,
      top: oy + (box.y0 - 1) * ch,
      right: ox + box.x1 * cw,
      bottom: oy + box.y1 * ch,
    });
    const kept = items.filter((i) => i === item || i.text.kind === "option").map((i) => rectOf(i.box));
    const text = rectOf(item.box);
    const gap = 4;
    const xs = [text.left, text.right - width, text.right + gap, text.left - gap - width, ox, ox + area.width - width];
    const ys = [text.bottom + gap, text.top - gap - height, text.top];
    for (let r = 0; r <= rows; ++r) ys.push(oy + r * ch, oy + r * ch - height);
    const free = (x, y) =>
      x >= ox &&
      y >= oy &&
      x + width <= ox + area.width &&
      y + height <= oy + area.height &&
      kept.every((k) => x >= k.right || x + width <= k.left || y >= k.bottom || y + height <= k.top);
    const distance = (x, y) =>
      Math.hypot(x + width / 2 - (text.left + text.right) / 2, y + height / 2 - (text.top + text.bottom) / 2);
    let best = null;
    for (const x of xs) {
      for (const y of ys) {
        if (free(x, y) && (!best || distance(x, y) < best.d)) best = { x, y, d: distance(x, y) };
      }
    }
    tip.classList.toggle("outside", !best);
    tip.style.left = `${best ? best.x : 0}px`;
    tip.style.top = `${best ? best.y : -height - gap}px`;
  }

  // ---- picking ------------------------------------------------------------------------------

  const selectedItem = () => items.find((i) => i.id === selectedId) || null;

  function select(item, focus = false) {
    selectedId = item ? item.id : null;
    for (const i of items) {
      i.element.classList.toggle("selected", i === item);
      if (i === item) i.element.setAttribute("aria-current", "true");
      else i.element.removeAttribute("aria-current");
    }
    if (!item) return;
    editor.markLine(editor.lineAtByte(sourceOffset(item)).number);
    say(describe(item) + ".");
    // The engine draws the menu with the light bar on the option (of the help text) picked.
    const option = item.text.kind === "task" ? 0 : item.text.number;
    if (option && option !== openOption) {
      openOption = option;
      runs.start(false, null, option);
    }
    if (focus) item.element.focus({ preventScroll: true });
    if (document.activeElement === item.element) showTip(item);
  }

  // The cell under the pointer, 1-based.
  function cellAt(event) {
    const r = layer.getBoundingClientRect();
    return {
      x: clamp(Math.floor(((event.clientX - r.left) * columns) / r.width) + 1, 1, columns),
      y: clamp(Math.floor(((event.clientY - r.top) * rows) / r.height) + 1, 1, rows),
    };
  }

  // The outline a click on cell means: where outlines lie on each other (help texts at one place,
  // tasks on one line), an option first, then the help text of the option picked, then the one
  // picked already, then the first.
  function pick(cell) {
    const at = (cell.y - 1) * columns + cell.x - 1;
    let found = items.filter((i) => i.cells.has(at));
    if (!found.length) {
      found = items.filter((i) => cell.x >= i.box.x0 && cell.x <= i.box.x1 && cell.y >= i.box.y0 && cell.y <= i.box.y1);
    }
    if (!found.length) return null;
    const picked = selectedItem();
    const rank = (i) =>
      i.text.kind === "option"
        ? 0
        : i === picked
          ? 1
          : i.text.kind === "help" && picked && i.text.number === picked.text.number
            ? 1
            : i.text.kind === "help"
              ? 2
              : 3;
    return found.reduce((best, i) => (rank(i) < rank(best) ? i : best));
  }

  // ---- moving -------------------------------------------------------------------------------

  // The pieces a move of item takes along: help texts, and pieces of tasks, that stand at the same
  // place, unless "together" is off.
  function groupOf(item) {
    const p = item.piece;
    if (!$("layout-together").checked || item.text.kind === "option" || !p.x) return [{ text: item.text, piece: p }];
    const group = [];
    for (const t of texts) {
      if (t.kind !== item.text.kind) continue;
      for (const q of t.pieces) if (q.x && q.x[2] === p.x[2] && q.y[2] === p.y[2]) group.push({ text: t, piece: q });
    }
    return group;
  }

  // Moves item (and what goes with it) by dx columns and dy rows: the digits of each position code,
  // or a new code right after the opening quote of a text that had none.
  function move(item, dx, dy) {
    const p = item.piece;
    if (p.why) {
      say(`${name(item)} cannot be moved here: ${p.why}.`);
      return;
    }
    const group = groupOf(item);
    const edits = [];
    let to = null;
    for (const { piece: q } of group) {
      const [x, y] = placeOf(q);
      const nx = clamp(x + dx, 1, columns);
      const ny = clamp(y + dy, 1, rows);
      if (q === p) to = [nx, ny];
      if (nx === x && ny === y) continue;
      if (q.x) {
        if (nx !== x) edits.push({ at: q.x[0], length: q.x[1] - q.x[0], text: String(nx) });
        if (ny !== y) edits.push({ at: q.y[0], length: q.y[1] - q.y[0], text: String(ny) });
      } else {
        edits.push({ at: q.insert, length: 0, text: `%${nx},${ny}%` });
      }
    }
    if (!edits.length) {
      say(`${name(item)} is at the edge of the screen.`);
      return;
    }
    history.change(`move ${name(item)}`, edits);
    refresh();
    const others = group.length - 1;
    say(
      `${name(item)} moved to column ${to[0]}, row ${to[1]}` +
        (others ? `, with ${others} more ${others === 1 ? "text" : "texts"} at its place` : "") +
        ".",
    );
  }

  // Gives the help texts (or the options) of the menu the width of the widest: blanks before the
  // closing quote of each narrower one. A text whose width is the caller's (a macro without a field
  // width) or that is not one run of cells on one row is named and left as it is.
  function padTexts(kind) {
    const what = kind === "help" ? "help texts" : "options";
    const group = texts.filter((t) => t.kind === kind);
    const widths = [];
    const notes = [];
    for (const t of group) {
      const who = kind === "help" ? `the help text of option ${t.number}` : `option ${t.number}`;
      if (t.close === undefined) {
        notes.push(`${who}: its line could not be matched with the script`);
        continue;
      }
      if (t.unsized) {
        notes.push(
          `the width of ${who} depends on ^${t.unsized}^, which has no field width, so it is ` +
            `each caller's own: give it one (^${t.unsized}:20^)`,
        );
        continue;
      }
      const cells = [];
      for (const piece of t.pieces)
        for (const [x, y, n] of piece.cells) for (let i = 0; i < n; ++i) cells.push([x + i, y]);
      cells.sort((a, b) => a[1] - b[1] || a[0] - b[0]);
      const first = cells[0];
      const last = cells[cells.length - 1];
      const oneRun = cells.length > 0 && cells.every(([x, y], i) => y === first[1] && x === first[0] + i);
      const endsAfter =
        oneRun &&
        ((t.endY === last[1] && t.endX === last[0] + 1) ||
          (last[0] === columns && t.endX === 1 && t.endY === last[1] + 1));
      if (!endsAfter) {
        notes.push(`${who} is not one run of cells that its end follows: pad it by hand`);
        continue;
      }
      widths.push({ t, width: cells.length });
    }
    const widest = Math.max(0, ...widths.map((w) => w.width));
    const narrower = widths.filter((w) => w.width < widest);
    const edits = narrower.map((w) => ({ at: w.t.close, length: 0, text: " ".repeat(widest - w.width) }));
    if (edits.length) {
      history.change(`${what}: one width`, edits);
      refresh();
    }
    const which = narrower.map((w) => (kind === "help" ? "option " : "") + w.t.number).join(", ");
    const done = !widths.length
      ? `No ${what} could be padded.`
      : edits.length
        ? `${edits.length} of ${widths.length} ${what} padded to ${widest} cells (${which}).`
        : `All ${widths.length} ${what} are ${widest} cells wide already.`;
    say([done, ...notes.map((n) => n[0].toUpperCase() + n.slice(1) + ".")].join(" "));
  }

  function undoOrRedo(redo) {
    const r = redo ? history.redo() : history.undo();
    if (r.nothing) say(redo ? "Nothing to redo." : "Nothing to undo.");
    else if (r.stale) say("The script was edited since, so the layout's undo starts again from here.");
    else {
      refresh();
      say((redo ? "Redone: " : "Undone: ") + r.label + ".");
    }
    updateHistoryButtons();
  }

  function updateHistoryButtons() {
    $("layout-undo").disabled = !history.canUndo();
    $("layout-redo").disabled = !history.canRedo();
  }

  // ---- the mode -----------------------------------------------------------------------------

  function problemsOf(findings) {
    const byLine = new Map();
    for (const f of findings) {
      if (f.severity !== Severity.warning || !problemClasses.has(f.class)) continue;
      for (const line of [f.line, ...(f.also || [])]) {
        if (!line) continue;
        if (!byLine.has(line)) byLine.set(line, []);
        if (!byLine.get(line).includes(f.message)) byLine.get(line).push(f.message);
      }
    }
    return byLine;
  }

  // Each check while the mode is on brings the layout as the script is now.
  function onChecked(result) {
    const loadedBefore = loads;
    loads = result.result !== CheckResult.error;
    texts = loads ? result.texts : [];
    problems = problemsOf(result.findings);
    items = buildItems();
    render();
    listProblems();
    updateHistoryButtons();
    if (!loads) {
      say(
        "The script does not load, so it has no layout: mend it first (the checker's list under the editor says where).",
      );
      tip.hidden = true;
      return;
    }
    const item = selectedItem();
    if (item) {
      editor.markLine(editor.lineAtByte(sourceOffset(item)).number);
      if (!loadedBefore) say(describe(item) + ".");
      if (document.activeElement === item.element) showTip(item);
    } else {
      select(items.find((i) => i.text.kind === "option") || items[0] || null);
    }
  }

  function refresh() {
    runs.checkNow(false);
  }

  function setMode(wanted) {
    if (wanted === on) return;
    on = wanted;
    toggle.setAttribute("aria-pressed", String(on));
    layer.hidden = !on;
    $("layout-panel").hidden = !on;
    document.body.classList.toggle("layout", on);
    if (on) {
      openOption = 0;
      checker.watchLayout(onChecked);
      refresh();
      const item = selectedItem();
      if (item) select(item, true);
    } else {
      checker.watchLayout(null);
      editor.markLine(0);
      drag = null;
      tip.hidden = true;
      items = [];
      layer.textContent = "";
      screen.canvas.focus();
    }
  }

  // Gives the focus to the outline picked, when the mode is on; says whether it did.
  function focusLayout() {
    const item = on && selectedItem();
    if (item) item.element.focus({ preventScroll: true });
    return Boolean(item);
  }

  // A key in the mode (on an outline, or on the screen): answers whether it was the mode's.
  function layoutKey(event) {
    if (drag) return event.key === "Escape" ? (endDrag(false), true) : false;
    if ((event.ctrlKey || event.metaKey) && !event.altKey && /^[zy]$/i.test(event.key)) {
      undoOrRedo(event.key.toLowerCase() === "y" || event.shiftKey);
      return true;
    }
    if (event.ctrlKey || event.altKey || event.metaKey) return false;
    const step = event.shiftKey ? 5 : 1;
    const arrows = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
    const item = selectedItem();
    if (event.key in arrows) {
      if (item) move(item, ...arrows[event.key]);
      return true;
    }
    if (event.key === "Enter" && item) {
      const to = item.piece.code ? item.piece.code[1] : sourceOffset(item);
      editor.selectBytes(sourceOffset(item), to);
      return true;
    }
    if (event.key === "Escape") {
      setMode(false);
      return true;
    }
    return false;
  }

  function showDrag() {
    const r = layer.getBoundingClientRect();
    const ids = new Set(groupOf(drag.item).map((m) => pieceId(m.text, m.piece)));
    for (const i of items) {
      i.element.style.transform = ids.has(i.id)
        ? `translate(${(drag.dx * r.width) / columns}px, ${(drag.dy * r.height) / rows}px)`
        : "";
    }
    const [x, y] = placeOf(drag.item.piece);
    say(`${name(drag.item)} to column ${clamp(x + drag.dx, 1, columns)}, row ${clamp(y + drag.dy, 1, rows)}.`);
  }

  function endDrag(apply) {
    const d = drag;
    drag = null;
    for (const i of items) i.element.style.transform = "";
    if (apply && (d.dx || d.dy)) move(d.item, d.dx, d.dy);
    else if (d) say(describe(d.item) + ".");
  }

  function wire() {
    toggle.addEventListener("click", () => setMode(!on));
    document.addEventListener("keydown", (e) => {
      if (e.altKey && !e.ctrlKey && !e.metaKey && e.code === "KeyL") {
        e.preventDefault();
        setMode(!on);
      }
    });
    layer.addEventListener("keydown", (e) => {
      if (layoutKey(e)) e.preventDefault();
    });
    layer.addEventListener("focusin", (e) => {
      const item = items.find((i) => i.element === e.target);
      if (item && item.id !== selectedId) select(item);
      else if (item) showTip(item);
    });
    layer.addEventListener("focusout", () => {
      tip.hidden = true;
    });
    layer.addEventListener("pointerdown", (e) => {
      if (e.button !== 0) return;
      const item = pick(cellAt(e));
      if (!item) return;
      e.preventDefault();
      select(item, true);
      if (item.piece.why) return;
      drag = { item, from: cellAt(e), dx: 0, dy: 0 };
      tip.hidden = true;
      layer.setPointerCapture(e.pointerId);
    });
    layer.addEventListener("pointermove", (e) => {
      const cell = cellAt(e);
      if (!drag) {
        showTip(pick(cell));
        return;
      }
      const dx = cell.x - drag.from.x;
      const dy = cell.y - drag.from.y;
      if (dx !== drag.dx || dy !== drag.dy) {
        drag.dx = dx;
        drag.dy = dy;
        showDrag();
      }
    });
    layer.addEventListener("pointerup", () => {
      if (drag) endDrag(true);
    });
    layer.addEventListener("pointercancel", () => {
      if (drag) endDrag(false);
    });
    layer.addEventListener("pointerleave", () => {
      const item = selectedItem();
      if (!drag) showTip(item && document.activeElement === item.element ? item : null);
    });
    const button = (id, action) =>
      $(id).addEventListener("click", () => {
        action();
        focusLayout();
      });
    button("layout-undo", () => undoOrRedo(false));
    button("layout-redo", () => undoOrRedo(true));
    button("pad-help", () => padTexts("help"));
    button("pad-options", () => padTexts("option"));
  }

  // What the tests read: the outlines by id, with their boxes and problems.
  function layoutState() {
    return {
      on,
      loads,
      selected: selectedId,
      items: items.map((i) => ({
        id: i.id,
        box: i.box,
        problems: i.problems,
        label: i.element.getAttribute("aria-label"),
      })),
    };
  }

  wire();
  return {
    on: () => on,
    key: layoutKey,
    focus: focusLayout,
    state: layoutState,
  };
}
