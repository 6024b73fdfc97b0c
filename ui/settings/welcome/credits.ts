// The animated drawings the program ships (the holiday pictures of the calendar), drawn
// in-house, with who drew them and where to find them.

export interface Credit {
  /** The picture's file name among the built-in pictures. */
  picture: string;
  title: { es: string; en: string };
  author: string;
  url: string;
}

export const credits: readonly Credit[] = [
  { picture: 'CatChristmas.svg', title: { es: 'Gato navideño', en: 'Christmas cat' }, author: 'Pelmora', url: 'https://pelmora.app' },
  { picture: 'Ginger.svg', title: { es: 'Hombrecito de jengibre', en: 'Gingerbread man' }, author: 'Pelmora', url: 'https://pelmora.app' },
  { picture: 'Reno.svg', title: { es: 'Reno', en: 'Reindeer' }, author: 'Pelmora', url: 'https://pelmora.app' },
  { picture: 'Santa.svg', title: { es: 'Papá Noel', en: 'Father Christmas' }, author: 'Pelmora', url: 'https://pelmora.app' },
  { picture: 'Tree.svg', title: { es: 'Arbolito', en: 'Little tree' }, author: 'Pelmora', url: 'https://pelmora.app' },
];

/** A link as shown: without its scheme. */
export const shownLink = (url: string) => url.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
