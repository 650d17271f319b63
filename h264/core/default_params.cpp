// The one preset of the parameter block.
