// The converter's mending of what LibreDWG's DXF writer gets wrong, on small DXF texts.
import assert from 'node:assert/strict';
import test from 'node:test';

import { decodedFacts, mendDxf } from '../../../../platform/drawing/dwg/mend.mjs';

const dxf = (...pairs) => pairs.map(([code, value]) => `${String(code).padStart(3)}\r\n${value}`).join('\r\n') + '\r\n';
const valuesOf = (text, code) => {
  const lines = text.split('\r\n');
  const out = [];
  for (let i = 0; i + 1 < lines.length; i += 2) if (parseInt(lines[i], 10) === code) out.push(lines[i + 1].trim());
  return out;
};

const layerTable = dxf(
  [0, 'SECTION'], [2, 'TABLES'], [0, 'TABLE'], [2, 'LAYER'],
  [0, 'LAYER'], [5, '10'], [100, 'AcDbLayerTableRecord'], [2, '0'], [70, 0], [62, -7],
  [0, 'LAYER'], [5, '6D'], [2, 'Hidden'], [70, 0], [62, -3],
  [0, 'LAYER'], [2, 'Byname'], [70, 0], [62, 5],
  [0, 'ENDTAB'], [0, 'ENDSEC'],
  [0, 'SECTION'], [2, 'ENTITIES'], [0, 'LINE'], [8, 'Hidden'], [62, -1], [0, 'ENDSEC'], [0, 'EOF']);

test('each layer is on or off as the drawing decoded it, whatever sign was written', () => {
  const facts = { layers: [{ handle: '10', name: '0', off: false }, { handle: '6D', name: 'x', off: true },
                           { handle: '', name: 'Byname', off: true }], attributes: [] };
  const mended = mendDxf(layerTable, facts);
  // Layer "0" on, "6D" off by its handle, "Byname" off by its name; the entity's colour untouched.
  assert.deepEqual(valuesOf(mended, 62), ['7', '-3', '-5', '-1']);
  assert.equal(mended.split('\r\n').length, layerTable.split('\r\n').length);
});

test('a layer the decoder did not report keeps what was written', () => {
  assert.equal(mendDxf(layerTable, { layers: [], attributes: [] }), layerTable);
});

test('an attribute definition keeps its decoded flags, not its text kind', () => {
  // As written for 2018 drawings: the text kind (1: one line) in a group 70 before the flags.
  const attdef = dxf(
    [0, 'SECTION'], [2, 'BLOCKS'], [0, 'BLOCK'], [2, 'Door'],
    [0, 'ATTDEF'], [5, '78'], [100, 'AcDbEntity'], [8, '0'], [100, 'AcDbText'], [1, 'x'],
    [100, 'AcDbAttributeDefinition'], [280, 0], [70, 1], [3, 'Width?'], [2, 'W'], [70, 1], [74, 2],
    [101, 'Embedded Object'], [70, 1],
    [0, 'ATTDEF'], [5, '79'], [100, 'AcDbAttributeDefinition'], [2, 'H'], [70, 1],
    [0, 'ENDBLK'], [0, 'ENDSEC'], [0, 'EOF']);
  const mended = mendDxf(attdef, { layers: [], attributes: [{ handle: '78', flags: 8 }, { handle: '79', flags: 1 }] });
  // 78: both of its own 70s get its flags (8: preset, visible); the embedded text's stays.
  // 79: really invisible, and stays so.
  assert.deepEqual(valuesOf(mended, 70), ['8', '8', '1', '1']);
});

test('angles the writer of drawings before R13 left in radians are turned into degrees', () => {
  const r12 = (...entities) => dxf([0, 'SECTION'], [2, 'HEADER'], [9, '$ACADVER'], [1, 'AC1009'], [0, 'ENDSEC'],
                                   [0, 'SECTION'], [2, 'ENTITIES'], ...entities, [0, 'ENDSEC'], [0, 'EOF']);
  const text = r12([0, 'ARC'], [50, '4.71238898038469'], [51, '0.0'],
                   [0, 'INSERT'], [50, '0.5235987755982988'], [0, 'SHAPE'], [50, '30.0'],
                   [0, 'ATTRIB'], [50, '1.570796326794896']);
  const facts = { layers: [], attributes: [],
                  angles: { 'ARC 50': [4.71238898038469], 'INSERT 50': [0.5235987755982988, 0.5235987755982988],
                            'SHAPE 50': [0.5235987755982988], 'ATTRIB 50': [1.5707963267948966] } };
  // The shape was written in degrees already; a zero angle is the same either way.
  assert.deepEqual(valuesOf(mendDxf(text, facts), 50), ['270', '30', '30.0', '90']);
  assert.deepEqual(valuesOf(mendDxf(text, facts), 51), ['0.0']);
  // A later version's writer gives degrees: nothing is touched, even where the numbers agree.
  const later = text.replace('AC1009', 'AC1015');
  assert.equal(mendDxf(later, facts), later);
});

test('the facts come from the decoded tables, the entities of every block and the inserts\' attributes', () => {
  const db = {
    tables: {
      LAYER: { entries: [{ handle: 'a1', name: 'Walls', off: true }] },
      BLOCK_RECORD: { entries: [{ entities: [{ type: 'ATTDEF', handle: '5F', flags: 0, text: { rotation: 1 } },
                                             { type: 'ARC', handle: '60', startAngle: 2, endAngle: 0 }] },
                                { entities: [{ type: 'ARC', handle: '60', startAngle: 2, endAngle: 0 }] }] },
    },
    entities: [{ type: 'ARC', handle: '60', startAngle: 2, endAngle: 0 }],
  };
  assert.deepEqual(decodedFacts(db, [{ type: 'ATTRIB', handle: '71', flags: 2, rotation: 3 }]), {
    layers: [{ handle: 'A1', name: 'Walls', off: true }],
    attributes: [{ handle: '5F', flags: 0 }, { handle: '71', flags: 2 }],
    // The model space is listed twice; its arc counts once.
    angles: { 'ARC 50': [2], 'ARC 51': [], 'ATTDEF 50': [1], 'ATTRIB 50': [3] },
  });
  assert.deepEqual(decodedFacts({}), { layers: [], attributes: [], angles: {} });
});

test('angles are matched to the decoded ones in any order, in a drawing of many', () => {
  const count = 20000;
  const radians = Array.from({ length: count }, (_, i) => 0.001 + i * 1e-4);
  const arcs = radians.flatMap((r) => [[0, 'ARC'], [50, String(r)]]);
  const r12 = (...entities) => dxf([0, 'SECTION'], [2, 'HEADER'], [9, '$ACADVER'], [1, 'AC1009'], [0, 'ENDSEC'],
                                   [0, 'SECTION'], [2, 'ENTITIES'], ...entities, [0, 'ENDSEC'], [0, 'EOF']);
  const decoded = [...radians].reverse();
  const mended = valuesOf(mendDxf(r12(...arcs), { layers: [], attributes: [], angles: { 'ARC 50': decoded } }), 50);
  assert.equal(mended.length, count);
  assert.ok(mended.every((v, i) => Math.abs(Number(v) - (radians[i] * 180) / Math.PI) < 1e-6));
  // One value that is no decoded angle: the kind was written in degrees, and is left alone.
  const off = [...decoded];
  off[0] += 1e-6;
  const kept = valuesOf(mendDxf(r12(...arcs), { layers: [], attributes: [], angles: { 'ARC 50': off } }), 50);
  assert.deepEqual(kept, radians.map(String));
});
