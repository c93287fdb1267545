// The editor's two colour commands. Both open the colour box: a preview, the common colours, and a link to the colour
// dialog for the others. Builds on editfunc.js.
"use strict";

const PALETTE = [
  ["#000000", "#993300", "#333300", "#003300", "#003366", "#000080", "#333399", "#333333"],
  ["#800000", "#FF6600", "#808000", "#008000", "#008080", "#0000FF", "#666699", "#808080"],
  ["#FF0000", "#FF9900", "#99CC00", "#339966", "#33CCCC", "#3366FF", "#800080", "#999999"],
  ["#FF00FF", "#FFCC00", "#FFFF00", "#00FF00", "#00FFFF", "#00CCFF", "#993366", "#C0C0C0"],
  ["#FF99CC", "#FFCC99", "#FFFF99", "#CCFFCC", "#CCFFFF", "#99CCFF", "#CC99FF", "#FFFFFF"],
];

const COLOUR_DIALOG = {path: "colorselect.asp", width: 236, height: 204};

function foreColor(event) {
  openColourBox(event, "ForeColor");
}

function backColor(event) {
  // "BackColor" would paint the whole block in some browsers.
  openColourBox(event, "HiliteColor");
}

function openColourBox(event, command) {
  byId("palette")?.remove();
  byId("dvForeColor").append(createPalette(command));
  previewColour("");
  fGetEv(event);
  fDisplayElement("dvForeColor", "");
}

function previewColour(colour) {
  byId("tdView").style.background = colour || "#ffffff";
  byId("tdColorCode").textContent = colour;
}

function createPalette(command) {
  const swatches = PALETTE.flat().map((colour) => {
    const swatch = createElement("button", `height: 20px; padding: 0; border: 1px solid #888888; background: ${colour}`);
    swatch.title = colour;
    swatch.addEventListener("mouseover", () => previewColour(colour));
    swatch.addEventListener("click", () => {
      hidePanels();
      format(command, colour);
    });
    return swatch;
  });

  const more = createElement("button", "grid-column: 1 / -1; font-size: 12px", "更多颜色…");
  more.addEventListener("click", () => formatByDialog(command, COLOUR_DIALOG));

  const palette = createElement(
      "div",
      `display: grid; grid-template-columns: repeat(${PALETTE[0].length}, 1fr); gap: 4px; box-sizing: border-box;
       width: 218px; padding: 4px; border: 1px solid #888888; border-top: 0; background: #ffffff`,
      ...swatches, more);
  palette.id = "palette";
  return palette;
}
