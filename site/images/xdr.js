// The publishing form's choice of units: `yuanshi` offers them, `jieshou` holds those chosen.
// A form in the mode without sign-for has neither list.

function publishingField(name) {
  return document.forms.myform?.elements[name];
}

function chosenUnits() {
  return [...(publishingField('jieshou')?.options ?? [])].map((option) => option.value);
}

// A browser restores fields when the user comes back from a refusal, but not the options that a script added.
function setChosenUnits(units) {
  publishingField('jieshou')?.replaceChildren(...units.map((unit) => new Option(unit, unit)));
  history.replaceState({...history.state, publishing: units}, '');
}

function tijiao() {
  const selected = [...(publishingField('yuanshi')?.selectedOptions ?? [])].map((option) => option.value);
  setChosenUnits([...new Set([...chosenUnits(), ...selected])]);
}

function delect() {
  const kept = [...publishingField('jieshou').options].filter((option) => !option.selected);
  setChosenUnits(kept.map((option) => option.value));
}

function delectall() {
  setChosenUnits([]);
}

// A long name does not fit the list.
function change(unit) {
  publishingField('yuanshi').title = unit;
}

// Only the selected options of a list are sent. The server checks all the rest.
function test() {
  for (const option of publishingField('jieshou')?.options ?? []) option.selected = true;
  return true;
}

let unitRequest;

function AJax(id, address) {
  // `escape` leaves "+", which reads as a blank, and writes "·" as one byte, which is no GBK.
  const exact = address.replaceAll('+', '%2B').replace(/%([89A-F][0-9A-F])/g, '%u00$1');
  const target = document.getElementById(id);
  const fail = () => (target.textContent = '未能取得单位名单，请重新登录或稍后再试。');

  unitRequest?.abort();  // its answer must not overtake that to a later choice
  const request = (unitRequest = new XMLHttpRequest());
  request.open('GET', exact);
  request.responseType = 'document';
  request.onerror = fail;
  request.onload = () => {
    const list = request.response?.querySelector('select[name=yuanshi]');
    if (list) target.innerHTML = list.outerHTML;
    else fail();
  };
  request.send();
}

// Going back must not show the name of the mode chosen last above the other mode's form.
addEventListener('pageshow', () => setTimeout(() => {
  const mode = publishingField('jsf');
  if (mode) mode.value = `add.asp?jsf=${publishingField('fs').value}`;
}));

addEventListener('DOMContentLoaded', () => {
  const returning = performance.getEntriesByType('navigation')[0]?.type === 'back_forward';
  setChosenUnits((returning && history.state?.publishing) || []);
  document.forms.myform?.addEventListener('reset', delectall);
});
