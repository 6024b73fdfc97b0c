// A contact's picture from a file is only ever a data URL of an image: anything else
// would make the page fetch a remote picture.
const DATA_IMAGE = /^data:image\/[a-z0-9.+-]+(;[a-z0-9.+=-]+)*,[A-Za-z0-9+/=%._~-]*$/i;

export function safePhoto(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const text = value.trim();
  return DATA_IMAGE.test(text) ? text : undefined;
}

/** Bare base64 bytes with the image subtype they were labelled with (JPEG when none). */
export function photoFromBase64(data: string, type: string): string | undefined {
  const bytes = data.replace(/\s+/g, '');
  if (!bytes || !/^[A-Za-z0-9+/]+=*$/.test(bytes)) return undefined;
  const subtype = type.toLowerCase().replace(/^image\//, '');
  return safePhoto(`data:image/${/^[a-z0-9.+-]+$/.test(subtype) ? subtype : 'jpeg'};base64,${bytes}`);
}
