// Mends the DXF that LibreDWG 0.13.3 writes, from what the same library decoded of the drawing.
// Works on the DXF as a byte string (latin1), so texts in any code page pass through as they are.
//
// - Layers: the writer gives most layers a negative colour, which DXF reads as "off", so
//   nothing would be drawn. Each layer's colour sign is set from its decoded on/off state.
// - Attributes: in drawings of 2018 and later the writer puts the attribute's text kind in a
//   group 70 before its flags, and readers that take the first 70 see an invisible attribute.
//   Every group 70 of the attribute's own part is set to its decoded flags.
// - Angles of drawings before R13: the R12 DXF writer leaves some entities' angles in radians
//   where DXF has degrees. An entity kind's angles are turned into degrees when every one of them
//   is a decoded angle in radians (kinds written right are left alone).

// Where the decoder keeps the angles that DXF writes in groups 50 and 51, by entity kind.
const kAngleFields = {
  ARC: { 50: (e) => e.startAngle, 51: (e) => e.endAngle },
  INSERT: { 50: (e) => e.rotation },
  TEXT: { 50: (e) => e.rotation },
  SHAPE: { 50: (e) => e.rotation },
  ATTDEF: { 50: (e) => e.text?.rotation ?? e.rotation },
  ATTRIB: { 50: (e) => e.rotation },
};

// Angles as DXF omits them: a zero one is left out.
const nonZero = (values) => values.filter((v) => Number.isFinite(v) && Math.abs(v) > 1e-12);

// What the decoded drawing says: layers [{handle, name, off}], attributes [{handle, flags}],
// angles {"KIND 50": [radians, ...]} of every entity of every block and the model space, and of
// the inserts' attributes, which the database leaves out and are given apart as
// [{type: 'ATTRIB', handle, flags, rotation}].
export function decodedFacts(db, insertAttributes = []) {
  const layers = (db?.tables?.LAYER?.entries ?? []).map((l) => ({
    handle: String(l.handle ?? '').toUpperCase(),
    name: String(l.name ?? ''),
    off: !!l.off,
  }));
  const attributes = [];
  const angles = {};
  const seen = new Set();  // the model space is both the entity list and a block
  const visit = (entity) => {
    if (!entity || typeof entity !== 'object') return;
    if (entity.handle != null) {
      if (seen.has(String(entity.handle))) return;
      seen.add(String(entity.handle));
    }
    for (const [code, field] of Object.entries(kAngleFields[entity.type] ?? {}))
      (angles[`${entity.type} ${code}`] ??= []).push(field(entity));
    if ((entity.type === 'ATTDEF' || entity.type === 'ATTRIB') && entity.handle != null &&
        Number.isInteger(entity.flags))
      attributes.push({ handle: String(entity.handle).toUpperCase(), flags: entity.flags });
    if (Array.isArray(entity.attribs)) entity.attribs.forEach(visit);
  };
  (db?.entities ?? []).forEach(visit);
  for (const block of db?.tables?.BLOCK_RECORD?.entries ?? []) (block.entities ?? []).forEach(visit);
  insertAttributes.forEach(visit);
  for (const key of Object.keys(angles)) angles[key] = nonZero(angles[key]);
  return { layers, attributes, angles };
}

// True when every written value is one of the decoded radians, each taken once (the writer may
// leave an entity out). Written in degrees, a non-zero angle would not be its own radians.
// Both sorted, each written value takes the smallest decoded one left within its tolerance: the
// tolerances grow with the values, so this finds a match whenever one exists, in n log n.
function writtenInRadians(written, decoded) {
  if (written.length === 0 || written.length > decoded.length) return false;
  const byValue = (a, b) => a - b;
  const left = [...decoded].sort(byValue);
  let next = 0;
  return [...written].sort(byValue).every((v) => {
    const tolerance = 1e-9 * Math.max(1, Math.abs(v));
    while (next < left.length && left[next] < v - tolerance) ++next;
    return next < left.length && Math.abs(v - left[next++]) <= tolerance;
  });
}

// Splits DXF text into pairs {code, value, valueLine} where valueLine indexes lines.
function pairsOf(lines) {
  const pairs = [];
  for (let i = 0; i + 1 < lines.length; i += 2)
    pairs.push({ code: parseInt(lines[i].trim(), 10), value: lines[i + 1].trim(), valueLine: i + 1 });
  return pairs;
}

// Keeps the width of a right-aligned integer value, as the writer lays them out.
function integerLike(old, value) {
  const text = String(value);
  return text.length >= old.length ? text : ' '.repeat(old.length - text.length) + text;
}

export function mendDxf(text, facts) {
  const eol = text.includes('\r\n') ? '\r\n' : '\n';
  const lines = text.split(eol);
  const layerByHandle = new Map(facts.layers.filter((l) => l.handle).map((l) => [l.handle, l]));
  const layerByName = new Map();
  for (const l of facts.layers) if (!layerByName.has(l.name)) layerByName.set(l.name, l);
  const flagsByHandle = new Map(facts.attributes.map((a) => [a.handle, a.flags]));

  const set = (line, value) => {
    const old = lines[line].replace(/\r$/, '');
    lines[line] = integerLike(old, value);
  };

  let section = '';
  let record = null;  // {type, handle, name, colourLines, flagLines, ownPart, embedded}
  const finish = () => {
    if (!record) return;
    if (record.type === 'LAYER' && section === 'TABLES') {
      const layer = layerByHandle.get(record.handle) ?? layerByName.get(record.name);
      for (const line of layer ? record.colourLines : []) {
        const colour = Math.abs(parseInt(lines[line], 10));
        if (colour) set(line, layer.off ? -colour : colour);
      }
    } else if (record.type === 'ATTDEF' || record.type === 'ATTRIB') {
      const flags = flagsByHandle.get(record.handle);
      if (flags !== undefined) for (const line of record.flagLines) set(line, flags);
    }
  };

  let version = '';
  let wantVersion = false;
  const angleLines = {};  // "KIND 50" -> value lines, in the BLOCKS and ENTITIES sections
  let afterSection = false;
  for (const pair of pairsOf(lines)) {
    if (pair.code === 9) wantVersion = pair.value === '$ACADVER';
    else if (pair.code === 1 && wantVersion) [version, wantVersion] = [pair.value, false];
    if (pair.code === 0) {
      finish();
      record = { type: pair.value, handle: '', name: '', colourLines: [], flagLines: [],
                 ownPart: true, embedded: false };
      if (pair.value === 'SECTION') afterSection = true;
      else if (pair.value === 'ENDSEC') section = '';
      continue;
    }
    if (!record) continue;
    if (pair.code === 2 && afterSection) {
      section = pair.value;
      afterSection = false;
    }
    if (pair.code === 5 && !record.handle) record.handle = pair.value.toUpperCase();
    else if (pair.code === 2 && !record.name) record.name = pair.value;
    else if (pair.code === 62 && record.type === 'LAYER') record.colourLines.push(pair.valueLine);
    else if (pair.code === 100) record.ownPart =
        pair.value === 'AcDbAttributeDefinition' || pair.value === 'AcDbAttribute';
    else if (pair.code === 101) record.embedded = true;
    else if (pair.code === 70 && record.ownPart && !record.embedded) record.flagLines.push(pair.valueLine);
    if ((pair.code === 50 || pair.code === 51) && (section === 'BLOCKS' || section === 'ENTITIES') &&
        kAngleFields[record.type]?.[pair.code])
      (angleLines[`${record.type} ${pair.code}`] ??= []).push(pair.valueLine);
  }
  finish();
  if (version !== '' && version <= 'AC1009') {
    for (const [key, valueLines] of Object.entries(angleLines)) {
      const written = valueLines.map((line) => parseFloat(lines[line]));
      const shown = valueLines.filter((_, i) => Math.abs(written[i]) > 1e-12);
      if (!writtenInRadians(nonZero(written), facts.angles?.[key] ?? [])) continue;
      for (const line of shown)
        lines[line] = String(Number(((parseFloat(lines[line]) * 180) / Math.PI).toFixed(10)));
    }
  }
  return lines.join(eol);
}
