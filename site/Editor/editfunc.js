// The rich-text editor behind Editor.asp; colorSelect.js adds the two colour commands.
//
// The form that embeds the editor names one of its text areas in "?ID=". That field alone holds the body. The editing
// view and the source view each show it and write every change straight back, so the form may be posted at any moment.
"use strict";

const byId = (id) => document.getElementById(id);

function createElement(tag, style, ...children) {
  const element = document.createElement(tag);
  element.style.cssText = style;
  element.append(...children);
  return element;
}

// ---- The body and its two views

/** The host form's text area. An editor opened on its own gets one that belongs to no form. */
const hostField = findHostField() ?? document.createElement("textarea");

/** The EditingView, once its frame has loaded. */
let editingView = null;

function findHostField() {
  // Not by getElementById: the frame that holds this page bears the same id as the field.
  const id = new URLSearchParams(location.search).get("ID");
  return [...(frameElement?.ownerDocument.querySelectorAll("textarea") ?? [])].find((field) => field.id === id);
}

/** Whether a node holds nothing but the <br> and the empty blocks that browsers keep for the caret. */
function isBlank(node) {
  return /^[ \t\n]*$/.test(node.textContent) && !node.querySelector("img, hr, table");
}

/**
 * The editable page in the editing frame. What it shows may be hostile: the frame's sandbox and the blank page's
 * content policy keep it from running or fetching, and this class closes the gaps that those two leave.
 */
class EditingView {
  #window;
  #body;
  #execCommand;
  #given = "";  // The HTML last passed to show()...
  #parsed = "";  // ...and the same as the browser spells it.

  /** Calls onChange with the body's HTML after every change, whatever made it. */
  constructor(frameWindow, onChange) {
    // Taken while the page is empty, because an <img name="body"> would hide the document's member of that name.
    const page = frameWindow.document;
    this.#window = frameWindow;
    this.#body = page.body;
    this.#execCommand = page.execCommand.bind(page);

    // Documents are read from pages at the site's root, so that is where their relative addresses start.
    page.head.append(Object.assign(page.createElement("base"), {href: new URL("..", location.href)}));
    // Editable links lead nowhere, but a body can exempt its own with contenteditable="false".
    for (const type of ["click", "auxclick"]) page.addEventListener(type, (event) => event.preventDefault());
    page.designMode = "on";

    new MutationObserver(() => onChange(this.#html()))
        .observe(this.#body, {subtree: true, childList: true, characterData: true, attributes: true});
  }

  show(html) {
    if (html === this.#html()) return;  // Keeps the selection and the steps to undo.

    // A template's content is inert, so these elements are gone before they can act. They show nothing, and the
    // content policy does not stop all that they do (prefetching, for one).
    const template = document.createElement("template");
    template.innerHTML = html;
    for (const element of template.content.querySelectorAll("link, meta, base, iframe")) element.remove();

    this.#body.replaceChildren(template.content);
    this.#given = html;
    this.#parsed = this.#body.innerHTML;
  }

  /** Runs one of the browser's editing commands on the selection. False when the browser declines. */
  execute(command, value) {
    this.focus();
    return this.#execCommand(command, false, value);
  }

  focus() {
    this.#window.focus();
  }

  hasSelection() {
    const selection = this.#window.getSelection();
    return selection.rangeCount > 0 && !isBlank(selection.getRangeAt(0).cloneContents());
  }

  #html() {
    const html = this.#body.innerHTML;
    if (html === this.#parsed) return this.#given;
    return isBlank(this.#body) ? "" : html;
  }
}

const isSourceView = () => byId("sourceEditor").style.display !== "none";

function showBody(html) {
  if (isSourceView()) {
    byId("sourceEditor").value = html;
  } else {
    editingView?.show(html);
  }
}

/** Changes to the source view (true) or the editing view (false). */
function setMode(source) {
  byId("divEditor").style.display = source ? "none" : "";
  byId("sourceEditor").style.display = source ? "" : "none";
  showBody(hostField.value);
  (source ? byId("sourceEditor") : editingView)?.focus();
}

// ---- Commands

/** Whether there is an editing view to work on. In the source view, tells the user how to get back to it. */
function canFormat() {
  if (!isSourceView()) return editingView !== null;
  alert("请先取消“编码模式”，再使用工具栏。");
  return false;
}

const CLIPBOARD_KEYS = {Cut: "X", Copy: "C", Paste: "V"};

function format(command, value) {
  if (!canFormat() || editingView.execute(command, value)) return;

  // Cutting and copying also fail when nothing is selected, and no key would help then.
  const key = CLIPBOARD_KEYS[command];
  if (key && (command === "Paste" || editingView.hasSelection())) {
    const modifier = navigator.platform.startsWith("Mac") ? "⌘" : "Ctrl";
    alert(`浏览器不允许此按钮使用剪贴板，请按 ${modifier}+${key}。`);
  }
}

/** Asks for an address, relative or with one of the given schemes. Null when there is none to use. */
function askForAddress(question, schemes) {
  if (!canFormat()) return null;
  const suggestion = "http://";
  const address = prompt(question, suggestion)?.trim();
  if (!address || address === suggestion) return null;

  const link = Object.assign(document.createElement("a"), {href: address});
  if (schemes.includes(link.protocol)) return address;
  alert("这个地址无法使用，请输入以 http:// 或 https:// 开头的网址。");
  return null;
}

function createLink() {
  const address = askForAddress("请输入链接地址：", ["http:", "https:", "ftp:", "mailto:"]);
  if (!address) return;
  if (editingView.hasSelection()) {
    format("CreateLink", address);
  } else {
    // With no text to link, the address stands for itself.
    format("InsertHTML", Object.assign(document.createElement("a"), {href: address, text: address}).outerHTML);
  }
}

function createImg() {
  const address = askForAddress("请输入图片地址：", ["http:", "https:"]);
  if (address) format("InsertImage", address);
}

// ---- Dialogs

const FONT_FACE_DIALOG = {path: "fontfacesel.asp", width: 134, height: 104};
const FONT_SIZE_DIALOG = {path: "fontsizesel.asp", width: 134, height: 190};

/**
 * Shows a dialog page modally and applies the command with the value that the page hands back, if it hands one back.
 *
 * A dialog page sets window.returnValue and calls window.close(). Browsers have no modal windows any more, so the page
 * is shown in a frame inside a <dialog>, and the frame is given a close() that closes it.
 */
function formatByDialog(command, {path, width, height}) {
  hidePanels();
  if (!canFormat()) return;

  const frame = createElement("iframe", `display: block; border: 0; width: ${width}px; height: ${height}px`);
  const cancel = createElement("button", "margin-top: 6px; font-size: 12px", "取消");
  const dialog = createElement("dialog", "padding: 6px; border: 1px solid #838383; text-align: center", frame, cancel);

  cancel.addEventListener("click", () => dialog.close());
  frame.addEventListener("load", () => {
    frame.contentWindow.close = () => dialog.close();
    frame.contentWindow.addEventListener("keydown", (event) => event.key === "Escape" && dialog.close());
    dialog.showModal();
  });
  dialog.addEventListener("close", () => {
    const value = frame.contentWindow.returnValue;
    dialog.remove();
    editingView.focus();
    if (value !== undefined) format(command, value);
  });

  frame.src = path;
  document.body.append(dialog);
}

// ---- Panels and the toolbar's feedback

/** The toolbar picture under which the next panel opens. */
let panelButton = null;

function fGetEv(event) {
  panelButton = event.target;
}

function fDisplayElement(id, display) {
  hidePanels();
  if (!canFormat()) return;
  Object.assign(byId(id).style, {display, left: `${panelButton.getBoundingClientRect().left}px`, top: "35px"});
}

const PANELS = "#fontface, #fontsize, #dvForeColor";

function hidePanels() {
  for (const panel of document.querySelectorAll(PANELS)) panel.style.display = "none";
}

// An outline rather than a border, which would push the other pictures aside.
function fSetBorderMouseOver(picture) {
  picture.style.outline = "1px solid #999999";
}

function fSetBorderMouseDown(picture) {
  picture.style.outline = "1px solid #316ac5";
}

function fSetBorderMouseOut(picture) {
  picture.style.outline = "";
}

function fSetModeTip(modeSwitch) {
  const tip = byId("dvPortrait");
  tip.textContent = "选中后可直接编辑 HTML 代码";
  tip.style.cssText = `position: absolute; left: ${modeSwitch.getBoundingClientRect().left}px; top: 35px;
      padding: 2px 4px; border: 1px solid #838383; background: #ffffe1; font-size: 12px`;
}

function fHideTip() {
  byId("dvPortrait").style.display = "none";
}

// ---- Start

function connectViews() {
  const frameWindow = byId("HtmlEditor").contentWindow;
  // When the session has run out the frame holds the sign-in page, which is no place for a body.
  if (frameWindow.location.pathname.endsWith("/blankpage.asp")) {
    editingView = new EditingView(frameWindow, (html) => {
      if (!isSourceView()) hostField.value = html;
    });
  }
  byId("sourceEditor").addEventListener("input", (event) => {
    hostField.value = event.target.value;
  });
  showBody(hostField.value);

  hostField.form?.addEventListener("reset", () => showBody(hostField.defaultValue));
  // After a step back in the history the browser refills the field, at the latest just before this event.
  parent.addEventListener("pageshow", () => showBody(hostField.value));
}

function connectPanels() {
  for (const view of [parent, window, byId("HtmlEditor").contentWindow]) {
    view.addEventListener("mousedown", ({target}) => {
      if (view !== window || !target.closest(PANELS)) hidePanels();
    });
  }

  // Following an entry's link would add a step to the history that the Back button has to undo.
  for (const panel of document.querySelectorAll(PANELS)) {
    panel.addEventListener("click", (event) => event.preventDefault());
  }

  // A right click on either font picture offers its choices in a dialog.
  for (const [id, command, dialog] of [
         ["imgFontface", "fontname", FONT_FACE_DIALOG],
         ["imgFontsize", "fontsize", FONT_SIZE_DIALOG],
  ]) {
    byId(id).addEventListener("contextmenu", (event) => {
      event.preventDefault();
      formatByDialog(command, dialog);
    });
  }
}

// The toolbar shows before the elements that its handlers work on have arrived.
document.documentElement.inert = true;

addEventListener("load", () => {
  connectViews();
  connectPanels();
  document.documentElement.inert = false;
});
