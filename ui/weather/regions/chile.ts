import { r, s, type RegionTable } from './region';

// Chile by province, each at its capital; Easter Island and the Antarctic province at their towns.
export const chile: RegionTable = {
  CL: [
    // Arica and Parinacota
    s('Arica', -18.4783, -70.3126),
    s('Parinacota', -18.1975, -69.5594),
    // Tarapacá
    s('Iquique', -20.2133, -70.1503),
    s('Tamarugal', -20.2597, -69.7862),
    // Antofagasta
    s('Antofagasta', -23.6509, -70.3975),
    s('El Loa', -22.4544, -68.9294),
    s('Tocopilla', -22.092, -70.1979),
    // Atacama
    s('Copiapó', -27.3668, -70.3314),
    s('Chañaral', -26.3479, -70.6224),
    s('Huasco', -28.5708, -70.7581),
    // Coquimbo
    s('Elqui', -29.9027, -71.2519),
    s('Limarí', -30.6014, -71.199),
    s('Choapa', -31.6308, -71.1653),
    // Valparaíso
    s('Valparaíso', -33.0472, -71.6127),
    r('Easter Island', 'Isla de Pascua', -27.15, -109.4333),
    s('Los Andes', -32.8337, -70.5983),
    s('Petorca', -32.4517, -71.2311),
    s('Quillota', -32.8794, -71.2464),
    s('San Antonio', -33.5933, -71.6217),
    s('San Felipe de Aconcagua', -32.7507, -70.7251),
    s('Marga Marga', -33.0472, -71.4425),
    // Santiago Metropolitan Region
    s('Santiago', -33.4489, -70.6693),
    s('Cordillera', -33.6117, -70.5758),
    s('Chacabuco', -33.2, -70.6833),
    s('Maipo', -33.5922, -70.6997),
    s('Melipilla', -33.6891, -71.2153),
    s('Talagante', -33.6639, -70.9272),
    // O'Higgins
    s('Cachapoal', -34.1701, -70.7444),
    s('Colchagua', -34.5853, -70.9892),
    s('Cardenal Caro', -34.3872, -72.0033),
    // Maule
    s('Talca', -35.4264, -71.6554),
    s('Curicó', -34.9828, -71.2394),
    s('Linares', -35.8467, -71.5931),
    s('Cauquenes', -35.9672, -72.3225),
    // Ñuble
    s('Diguillín', -36.7422, -72.2986),
    s('Itata', -36.2797, -72.5414),
    s('Punilla', -36.4247, -71.9581),
    // Biobío
    s('Concepción', -36.827, -73.0503),
    s('Arauco', -37.6083, -73.65),
    s('Biobío', -37.4697, -72.3537),
    // Araucanía
    s('Cautín', -38.7359, -72.5904),
    s('Malleco', -37.7961, -72.7161),
    // Los Ríos
    s('Valdivia', -39.8142, -73.2459),
    s('Ranco', -40.2931, -73.0828),
    // Los Lagos
    s('Llanquihue', -41.4689, -72.9411),
    s('Osorno', -40.5739, -73.1336),
    s('Chiloé', -42.4803, -73.7625),
    s('Palena', -42.9156, -72.7086),
    // Aysén
    s('Coyhaique', -45.5752, -72.0662),
    s('Aysén', -45.4031, -72.6922),
    s('Capitán Prat', -47.2539, -72.5733),
    s('General Carrera', -46.5414, -71.7247),
    // Magallanes
    s('Magallanes', -53.1638, -70.9171),
    s('Última Esperanza', -51.7236, -72.5064),
    s('Tierra del Fuego', -53.2958, -70.3667),
    r('Chilean Antarctica', 'Antártica Chilena', -54.9333, -67.6167),
  ],
};
